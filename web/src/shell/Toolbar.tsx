/** The toolbar above the tabs: document commands on the left, view commands on the right. */
import {
  BookOpen,
  Code,
  Eye,
  FilePlus,
  FolderOpen,
  Monitor,
  Moon,
  PanelLeft,
  Printer,
  Save,
  SavePen,
  Sun,
} from "lucide-react";
import type { MouseEvent } from "react";
import { IconButton } from "./IconButton";
import { shortcutLabel } from "./labels";
import type { TabMode, ThemePreference } from "./store";
import type { ResolvedTheme } from "./theme";

/** What the theme button says for each preference. */
export const themeButtonLabels: Readonly<Record<ThemePreference, string>> = {
  system: "Theme: match system",
  light: "Theme: light",
  dark: "Theme: dark",
};

/** State and handlers the layout gives the toolbar. */
export interface ToolbarProps {
  theme: ThemePreference;
  resolvedTheme: ResolvedTheme;
  mode: TabMode | null;
  canSave: boolean;
  showSaveAs: boolean;
  dirty: boolean;
  onNew(): void;
  onOpen(): void;
  onSave(): void;
  onSaveAs(): void;
  onGuide(): void;
  onToggleMode(): void;
  onCycleTheme(): void;
  paneOpen: boolean;
  onToggleFiles(): void;
  onPrint(): void;
  /** True while a print is under way: the print button shows it and waits. */
  printing: boolean;
}

const iconProps = { size: 18, strokeWidth: 1.75, "aria-hidden": true } as const;

function withShortcut(name: string, shortcut: string): string {
  return `${name} (${shortcutLabel(shortcut)})`;
}

function ThemeIcon({ theme, resolved }: { theme: ThemePreference; resolved: ResolvedTheme }) {
  if (theme === "system") return <Monitor {...iconProps} />;
  return resolved === "dark" ? <Moon {...iconProps} /> : <Sun {...iconProps} />;
}

/** The application toolbar. */
export function Toolbar(props: ToolbarProps) {
  const { mode, canSave, dirty } = props;
  const source = mode === "source";
  const saveLabel = withShortcut("Save", "Mod+S");
  const onSaveClick = (event: MouseEvent<HTMLButtonElement>) => (event.shiftKey ? props.onSaveAs() : props.onSave());
  return (
    <header className="toolbar" data-testid="toolbar">
      <div className="toolbar-group">
        <IconButton
          label={props.paneOpen ? "Hide files" : "Show files"}
          pressed={props.paneOpen}
          testId="files-button"
          onClick={props.onToggleFiles}
        >
          <PanelLeft {...iconProps} />
        </IconButton>
        <IconButton label={withShortcut("New", "Mod+N")} testId="new-button" onClick={props.onNew}>
          <FilePlus {...iconProps} />
        </IconButton>
        <IconButton label={withShortcut("Open", "Mod+O")} testId="open-button" onClick={props.onOpen}>
          <FolderOpen {...iconProps} />
        </IconButton>
        <button
          type="button"
          className={dirty ? "icon-button is-dirty" : "icon-button"}
          aria-label={saveLabel}
          title={`${saveLabel}. Shift-click to save as.`}
          disabled={!canSave}
          data-testid="save-button"
          onClick={onSaveClick}
        >
          <Save {...iconProps} />
        </button>
        {props.showSaveAs ? (
          <IconButton label={withShortcut("Save as", "Mod+Shift+S")} testId="save-as-button" onClick={props.onSaveAs}>
            <SavePen {...iconProps} />
          </IconButton>
        ) : null}
        <IconButton
          label={props.printing ? "Printing…" : withShortcut("Print", "Mod+P")}
          disabled={!canSave || props.printing}
          testId="print-button"
          onClick={props.onPrint}
        >
          <Printer {...iconProps} />
        </IconButton>
      </div>
      <div className="spacer" />
      <div className="toolbar-group">
        <IconButton label="Open the guide" testId="guide-button" onClick={props.onGuide}>
          <BookOpen {...iconProps} />
        </IconButton>
        <IconButton
          label={withShortcut(source ? "Show formatted text" : "Show markdown", "Mod+/")}
          pressed={source}
          disabled={mode === null}
          testId="source-button"
          onClick={props.onToggleMode}
        >
          {source ? <Eye {...iconProps} /> : <Code {...iconProps} />}
        </IconButton>
        <IconButton
          label={withShortcut(themeButtonLabels[props.theme], "Mod+Shift+D")}
          testId="theme-button"
          onClick={props.onCycleTheme}
        >
          <ThemeIcon theme={props.theme} resolved={props.resolvedTheme} />
        </IconButton>
      </div>
    </header>
  );
}
