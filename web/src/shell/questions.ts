/**
 * The texts of the store's two questions and of the window title, derived
 * from the tabs they are about.
 */
import { baseName } from "../documents/paths";
import { documentTitle } from "./labels";
import { productName } from "./product";
import { activeTab, isDirty, type ConfirmRequest, type DocumentTab, type EditorState } from "./store";

/** The question asked before a tab with unsaved changes is closed. */
export function discardQuestion(tab: DocumentTab): ConfirmRequest {
  return {
    title: "Discard unsaved changes?",
    message: `${documentTitle(tab.path, tab.markdown)} has changes that are not saved.`,
    confirmLabel: "Discard",
    cancelLabel: "Keep editing",
  };
}

/**
 * The question asked before a save replaces a file that could not be read when
 * its tab was restored: one that still cannot be read (`reason` says why), or one
 * that is back with other text than the tab last had (`reason` null).
 */
export function overwriteQuestion(path: string, reason: string | null): ConfirmRequest {
  const name = baseName(path);
  const why =
    reason === null
      ? `${name} on disk is not the text this tab last had.`
      : `${name} could not be read: ${/[.!?]$/.test(reason) ? reason : `${reason}.`}`;
  return {
    title: "Replace the file on disk?",
    message: `${why} Saving replaces it with this tab's text.`,
    confirmLabel: "Replace",
    cancelLabel: "Keep editing",
  };
}

/** The question asked before the window closes over unsaved tabs; null when nothing is unsaved. */
export function quitQuestion(tabs: readonly DocumentTab[]): ConfirmRequest | null {
  const dirty = tabs.filter(isDirty);
  if (dirty.length === 0) return null;
  const message =
    dirty.length === 1
      ? `${documentTitle(dirty[0].path, dirty[0].markdown)} has changes that are not saved.`
      : `${dirty.length} documents have changes that are not saved.`;
  return { title: "Quit without saving?", message, confirmLabel: "Quit without saving", cancelLabel: "Keep editing" };
}

/** The window title: the active document's title, a bullet when unsaved, and the product name. */
export function windowTitle(state: EditorState): string {
  const tab = activeTab(state);
  if (!tab) return productName;
  const mark = isDirty(tab) ? " \u2022" : "";
  return `${documentTitle(tab.path, tab.markdown)}${mark} \u2014 ${productName}`;
}
