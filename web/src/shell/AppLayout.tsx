/**
 * The visible frame: toolbar, tab strip, editor stage, status bar and the
 * overlays, all fed from `useEditor`. It also owns the page width and the
 * print margin settings.
 */
import { useCallback, useEffect, useMemo, useState, type CSSProperties } from "react";
import { LazyRichEditor as RichEditor } from "../editor/LazyRichEditor";
import { SourceEditor } from "../editor/SourceEditor";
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

/** The application layout. */
export function AppLayout() {
  const editor = useEditor();
  const { state, active, notify, updateMarkdown, adoptNormalized, toggleMode, setMode } = editor;
  const [measure, setMeasure] = useState<Measure>(() => loadMeasure());
  const printing = usePrinting(active, setMode);
  const { paneOpen, togglePane } = useWorkspace();

  const changeMeasure = useCallback((value: Measure) => {
    storeMeasure(value);
    setMeasure(value);
  }, []);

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
  const onRichReady = useCallback(
    (markdown: string) => {
      if (activeId) adoptNormalized(activeId, markdown);
    },
    [activeId, adoptNormalized],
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
      <main className="stage" data-testid="stage">
        {active ? (
          <EditorErrorBoundary resetKey={`${active.id}:${active.mode}`}>
            {active.mode === "source" ? (
              <SourceEditor markdown={active.markdown} onChange={onSourceChange} />
            ) : (
              <RichEditor
                key={active.id}
                tabId={active.id}
                initialMarkdown={active.markdown}
                documentPath={active.path}
                theme={editor.resolvedTheme}
                onChange={onSourceChange}
                onReady={onRichReady}
                onError={notify}
              />
            )}
          </EditorErrorBoundary>
        ) : (
          <WelcomeView onNew={editor.newTab} onOpen={editor.open} onGuide={editor.openGuide} />
        )}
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
