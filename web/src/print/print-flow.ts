/**
 * The one way into printing, shared by the toolbar, the shortcut and the menu:
 * a tab showing its source switches to the formatted view, the print dialog
 * opens once the formatted editor is on the page, and the source view comes
 * back when printing has ended.
 */
import { useCallback, useEffect, useRef, useState } from "react";
import { primaryModifierPressed, type ModifierState } from "../platform/desktop";
import { returnFocus, takeFocusPlace, type FocusPlace } from "../shell/focus-return";
import type { TabMode } from "../shell/store";

/** How long the flow waits for the formatted editor before it opens the dialog anyway. */
export const editorWaitMs = 4000;

/** The hooks the layout gives the flow around its print dialog. */
export interface PrintDialogHooks {
  /** Marks the dialog as held, before it is shown. */
  hold(): void;
  /** Shows the dialog. */
  open(): void;
  /** True while the dialog is held or shown. */
  isOpen(): boolean;
}

/** The parts of a key event the print shortcut reads. */
export interface PrintKey extends ModifierState {
  key: string;
  shiftKey: boolean;
  altKey: boolean;
}

/** True for primary modifier + P, without Shift or Alt. */
export function isPrintShortcut(event: PrintKey, mac?: boolean): boolean {
  return (
    primaryModifierPressed(event, mac) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "p"
  );
}

function formattedEditorShown(): boolean {
  // Editors of other tabs may be alive out of sight; only the shown one prints.
  return document.querySelector(".editor-frame:not([hidden]) .ProseMirror") !== null;
}

/** The source view's text area. */
const sourceAreaSelector = "textarea.source-editor";

/**
 * Gives the caret back to the source view that a print replaced: its text area is a new element
 * once the view is back, so the place is handed over by offsets as soon as it is on the page.
 */
function returnToSource(place: FocusPlace): void {
  const begun = performance.now();
  const handOver = () => {
    const area = document.querySelector<HTMLTextAreaElement>(sourceAreaSelector);
    if (!area || area === place.element) {
      if (performance.now() - begun < editorWaitMs) requestAnimationFrame(handOver);
      return;
    }
    // The new area takes the focus itself; anything else the user chose meanwhile keeps it.
    const active = document.activeElement;
    if (!active || active === document.body || active === area) returnFocus(place, area);
  };
  requestAnimationFrame(handOver);
}

/** The tab a print starts from. */
export interface PrintTab {
  id: string;
  mode: TabMode;
}

/** What the flow gives the layout. */
export interface PrintFlow {
  /** Starts a print of the active tab, unless one is under way. */
  startPrint(): void;
  /** True from the start of a print until it has ended. */
  busy: boolean;
  /** Tells the flow that the dialog has handed a job on, before the print command answers. */
  jobSubmitted(): void;
  /** Tells the flow that the native print took the job: it ends with the program's own `afterprint`. */
  nativePrintStarted(): void;
}

/**
 * Where a print is: `dialog` from its start until the dialog hands on a job,
 * `submitted` once it has (before the print command answers), `printing` while
 * the native print renders and spools, and `ended-while-held` when the
 * program's own afterprint came before the dialog was done (a short print).
 */
type PrintPhase = "idle" | "dialog" | "submitted" | "printing" | "ended-while-held";

/**
 * Runs printing for the layout's life: `startPrint` for the toolbar, the
 * print shortcut from the window, one print at a time, and the source view
 * given back to the tab that printed once the print has ended.
 */
export function usePrintFlow(
  tab: PrintTab | null,
  setMode: (id: string, mode: TabMode) => void,
  hooks: PrintDialogHooks,
): PrintFlow {
  const latest = useRef({ tab, setMode, hooks });
  latest.current = { tab, setMode, hooks };
  const [busy, setBusy] = useState(false);
  const phase = useRef<PrintPhase>("idle");
  const switchedTab = useRef<string | null>(null);
  // Where the caret stood in the source view that the print switched away from.
  const sourcePlace = useRef<FocusPlace | null>(null);

  const startPrint = useCallback(() => {
    const { tab: current, hooks: dialog } = latest.current;
    if (!current || phase.current !== "idle" || dialog.isOpen()) return;
    phase.current = "dialog";
    setBusy(true);
    dialog.hold();
    if (current.mode === "source") {
      switchedTab.current = current.id;
      const place = takeFocusPlace();
      sourcePlace.current = place?.element.matches(sourceAreaSelector) ? place : null;
      latest.current.setMode(current.id, "rich");
    }
    const begun = performance.now();
    const waitForEditor = () => {
      if (!formattedEditorShown() && performance.now() - begun < editorWaitMs) {
        requestAnimationFrame(waitForEditor);
        return;
      }
      requestAnimationFrame(() => latest.current.hooks.open());
    };
    requestAnimationFrame(waitForEditor);
  }, []);

  const endPrint = useCallback(() => {
    phase.current = "idle";
    setBusy(false);
    const id = switchedTab.current;
    const place = sourcePlace.current;
    switchedTab.current = null;
    sourcePlace.current = null;
    if (id === null) return;
    latest.current.setMode(id, "source");
    if (place) returnToSource(place);
  }, []);

  const jobSubmitted = useCallback(() => {
    if (phase.current !== "idle") phase.current = "submitted";
  }, []);

  const nativePrintStarted = useCallback(() => {
    if (phase.current === "ended-while-held") endPrint();
    else if (phase.current !== "idle") phase.current = "printing";
  }, [endPrint]);

  useEffect(() => {
    // Capture phase, and no look at other dialogs: the shortcut also works while a question is shown.
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isPrintShortcut(event)) return;
      event.preventDefault();
      event.stopPropagation();
      startPrint();
    };
    const onAfterPrint = (event: Event) => {
      // The engine's own afterprint closes its render while the native print goes on to paper,
      // and none can end a print whose dialog is still held or shown.
      if (phase.current === "printing" && event.isTrusted) return;
      if (latest.current.hooks.isOpen()) {
        if (!event.isTrusted && phase.current === "submitted") phase.current = "ended-while-held";
        return;
      }
      endPrint();
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("afterprint", onAfterPrint);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("afterprint", onAfterPrint);
    };
  }, [startPrint, endPrint]);

  return { startPrint, busy, jobSubmitted, nativePrintStarted };
}
