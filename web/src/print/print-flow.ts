/**
 * The one way into printing, shared by the toolbar, the shortcut and the menu:
 * a tab showing its source switches to the formatted view, the print dialog
 * opens once the formatted editor is on the page, and the source view comes
 * back when printing has ended.
 */
import { useCallback, useEffect, useRef } from "react";
import { primaryModifierPressed, type ModifierState } from "../platform/desktop";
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
  return document.querySelector(".ProseMirror") !== null;
}

/**
 * Runs printing for the layout's life: returns `startPrint` for the toolbar,
 * takes the print shortcut from the window, and restores a switched tab on
 * every `afterprint`.
 */
export function usePrintFlow(
  mode: TabMode | null,
  hasActive: boolean,
  toggleMode: () => void,
  hooks: PrintDialogHooks,
): () => void {
  const latest = useRef({ mode, hasActive, toggleMode, hooks });
  latest.current = { mode, hasActive, toggleMode, hooks };
  const starting = useRef(false);
  const switched = useRef(false);

  const startPrint = useCallback(() => {
    const { hasActive: present, mode: current, hooks: dialog } = latest.current;
    if (!present || starting.current || dialog.isOpen()) return;
    starting.current = true;
    dialog.hold();
    if (current === "source") {
      switched.current = true;
      latest.current.toggleMode();
    }
    const begun = performance.now();
    const waitForEditor = () => {
      if (!formattedEditorShown() && performance.now() - begun < editorWaitMs) {
        requestAnimationFrame(waitForEditor);
        return;
      }
      starting.current = false;
      requestAnimationFrame(() => latest.current.hooks.open());
    };
    requestAnimationFrame(waitForEditor);
  }, []);

  useEffect(() => {
    // Capture phase, and no look at other dialogs: the shortcut also works while a question is shown.
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isPrintShortcut(event)) return;
      event.preventDefault();
      event.stopPropagation();
      startPrint();
    };
    const onAfterPrint = () => {
      if (!switched.current) return;
      switched.current = false;
      latest.current.toggleMode();
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("afterprint", onAfterPrint);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("afterprint", onAfterPrint);
    };
  }, [startPrint]);

  return startPrint;
}
