/**
 * The visible frame: toolbar, tab strip, editor stage, status bar and the
 * overlays, all fed from `useEditor`. It also owns the page width and the
 * print margin settings.
 */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { LazyRichEditor as RichEditor } from "../editor/LazyRichEditor";
import { SourceEditor } from "../editor/SourceEditor";
import { PlaceBook } from "../editor/caret-place";
import { isAbsolutePath, pathLabel } from "../documents/paths";
import { useWorkspace } from "../documents/workspace-context";
import { usePrinting } from "../print/use-printing";
import { ConfirmDialog } from "./ConfirmDialog";
import { useEditor } from "./editor-context";
import { EditorErrorBoundary } from "./EditorErrorBoundary";
import { FilePane } from "./FilePane";
import { countWords, documentTitle } from "./labels";
import { defaultMeasure, loadMeasure, measureCss, sliderToMeasure, storeMeasure, type Measure } from "./measure";
import { StatusBar } from "./StatusBar";
import { TabStrip } from "./TabStrip";
import { Toolbar } from "./Toolbar";
import { isDirty, type DocumentTab } from "./store";
import { keptEditorIds } from "./kept-editors";
import { holdLine } from "./hold-line";
import { WelcomeView } from "./WelcomeView";

/** The detail of the page event that reports how a native print ended. */
export interface PrintFinishedDetail {
  ok?: boolean;
  message?: string;
}

/** True when the tab can be written back without asking where. */
function savesInPlace(tab: DocumentTab): boolean {
  return (tab.path !== null && isAbsolutePath(tab.path)) || tab.token !== null;
}

/** The formatted editor of one tab, shown or kept out of sight, handing its text to that tab. */
function TabRichEditor(props: {
  tab: DocumentTab;
  hidden: boolean;
  theme: "light" | "dark";
  places: PlaceBook;
  updateMarkdown(id: string, markdown: string): void;
  adoptNormalized(id: string, markdown: string): void;
  notify(message: string): void;
}) {
  const { tab, updateMarkdown, adoptNormalized } = props;
  const onChange = useCallback((markdown: string) => updateMarkdown(tab.id, markdown), [tab.id, updateMarkdown]);
  const onReady = useCallback((markdown: string) => adoptNormalized(tab.id, markdown), [tab.id, adoptNormalized]);
  return (
    // Shown again, the tab's editor gets another chance after a failure, as a switch to it always gave.
    <EditorErrorBoundary resetKey={`${tab.id}:${tab.mode}:${props.hidden ? "hidden" : "shown"}`}>
      <RichEditor
        tabId={tab.id}
        initialMarkdown={tab.markdown}
        documentPath={tab.path}
        theme={props.theme}
        onChange={onChange}
        onReady={onReady}
        onError={props.notify}
        hidden={props.hidden}
        places={props.places}
      />
    </EditorErrorBoundary>
  );
}

/** The application layout. */
export function AppLayout() {
  const editor = useEditor();
  const { state, active, notify, updateMarkdown, adoptNormalized, toggleMode, setMode } = editor;
  const [measure, setMeasure] = useState<Measure>(() => loadMeasure());
  const printing = usePrinting(active, setMode);
  const { paneOpen, togglePane } = useWorkspace();
  const [places] = useState(() => new PlaceBook());
  const stage = useRef<HTMLElement>(null);

  // The reader's line stays where it was while the column re-wraps to a new width.
  const restoreLine = useRef<(() => void) | null>(null);
  const changeMeasure = useCallback((value: Measure) => {
    storeMeasure(value);
    if (stage.current) restoreLine.current = holdLine(stage.current);
    setMeasure(value);
  }, []);
  useLayoutEffect(() => {
    restoreLine.current?.();
    restoreLine.current = null;
  }, [measure]);

  // The editors of recently shown tabs stay alive; a new theme builds only the shown one again.
  const kept = useRef<{ theme: string; ids: string[] }>({ theme: editor.resolvedTheme, ids: [] });
  if (kept.current.theme !== editor.resolvedTheme) kept.current = { theme: editor.resolvedTheme, ids: [] };
  const keptIds = keptEditorIds(kept.current.ids, state.tabs, active?.id ?? null);
  kept.current.ids = keptIds;
  useEffect(() => {
    places.keepOnly(new Set(state.tabs.map((tab) => tab.id)));
  }, [places, state.tabs]);

  useEffect(() => {
    const onPrintFinished = (event: Event) => {
      const detail = (event as CustomEvent<PrintFinishedDetail | null>).detail;
      if (detail && detail.ok === false && detail.message) notify(detail.message);
    };
    window.addEventListener("corvel-print-finished", onPrintFinished);
    return () => window.removeEventListener("corvel-print-finished", onPrintFinished);
  }, [notify]);

  const activeId = active?.id ?? null;
  const onSourceChange = useCallback(
    (markdown: string) => {
      if (activeId) updateMarkdown(activeId, markdown);
    },
    [activeId, updateMarkdown],
  );

  const dirty = active ? isDirty(active) : false;
  // Counted once per text, not again on renders that leave it alone (messages, drops, settings).
  const activeMarkdown = active?.markdown ?? "";
  const words = useMemo(() => countWords(activeMarkdown), [activeMarkdown]);
  const tabs = state.tabs.map((tab) => ({
    id: tab.id,
    title: documentTitle(tab.path, tab.markdown),
    dirty: isDirty(tab),
    active: tab.id === state.activeId,
  }));

  return (
    <div
      className="app"
      data-dropping={editor.dropping ? "true" : "false"}
      data-files={paneOpen ? "open" : undefined}
      style={{ "--measure": measureCss(measure) } as CSSProperties}
    >
      <Toolbar
        theme={state.theme}
        resolvedTheme={editor.resolvedTheme}
        mode={active?.mode ?? null}
        canSave={active !== null}
        showSaveAs={active !== null && savesInPlace(active)}
        dirty={dirty}
        onNew={editor.newTab}
        onOpen={editor.open}
        onSave={editor.save}
        onSaveAs={editor.saveAs}
        onGuide={editor.openGuide}
        onToggleMode={toggleMode}
        onCycleTheme={editor.cycleTheme}
        paneOpen={paneOpen}
        onToggleFiles={togglePane}
        onPrint={printing.startPrint}
        printing={printing.busy}
      />
      {paneOpen ? <FilePane /> : null}
      <TabStrip tabs={tabs} onActivate={editor.activate} onClose={editor.closeTab} onNew={editor.newTab} />
      <main className="stage" data-testid="stage" ref={stage}>
        {active?.mode === "source" ? (
          <EditorErrorBoundary key={`source:${active.id}`} resetKey={`${active.id}:${active.mode}`}>
            <SourceEditor markdown={active.markdown} onChange={onSourceChange} tabId={active.id} places={places} />
          </EditorErrorBoundary>
        ) : null}
        {/* The shown editor comes first, so the page's first formatted editor is the one in view. */}
        {keptIds.map((id) => {
          const tab = state.tabs.find((each) => each.id === id)!;
          return (
            <TabRichEditor
              key={id}
              tab={tab}
              hidden={id !== activeId}
              theme={editor.resolvedTheme}
              places={places}
              updateMarkdown={updateMarkdown}
              adoptNormalized={adoptNormalized}
              notify={notify}
            />
          );
        })}
        {active ? null : <WelcomeView onNew={editor.newTab} onOpen={editor.open} onGuide={editor.openGuide} />}
      </main>
      <StatusBar
        path={active ? pathLabel(active.path) : "No document"}
        words={words}
        mode={active?.mode ?? null}
        dirty={dirty}
        stored={active !== null && savesInPlace(active) && !dirty}
        toast={state.toast}
        measure={measure}
        onMeasure={(position) => changeMeasure(sliderToMeasure(position))}
        onMeasureReset={() => changeMeasure(defaultMeasure)}
        printMargin={printing.margin}
        onPrintMargin={printing.changeMargin}
        onPrintMarginReset={printing.resetMargin}
      />
      {printing.dialog}
      {state.confirm ? (
        <ConfirmDialog
          title={state.confirm.title}
          message={state.confirm.message}
          confirmLabel={state.confirm.confirmLabel}
          cancelLabel={state.confirm.cancelLabel}
          onConfirm={editor.acceptConfirm}
          onCancel={editor.dismissConfirm}
        />
      ) : null}
      {editor.dropping ? <div className="dropveil">Drop a markdown file to open it</div> : null}
    </div>
  );
}
