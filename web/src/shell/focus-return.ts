/**
 * Gives the keyboard focus back to where it stood before a modal took it, with
 * the caret where it stood. Without this, closing a modal removes the focused
 * button and leaves the focus on the body: no caret, and typed text is lost.
 */
import { useLayoutEffect, type RefObject } from "react";

/** A text field's own selection, kept by offsets so that a new field of the same view can take it. */
interface FieldSelection {
  start: number;
  end: number;
  direction: "forward" | "backward" | "none";
  scrollTop: number;
  scrollLeft: number;
}

/** The document selection inside the focused element, where editable elements keep their caret. */
interface DocumentSelection {
  anchorNode: Node;
  anchorOffset: number;
  focusNode: Node;
  focusOffset: number;
}

/** Where the keyboard focus stood: the element and the caret or selection inside it. */
export interface FocusPlace {
  element: HTMLElement;
  field: FieldSelection | null;
  selection: DocumentSelection | null;
}

function isTextField(element: Element): element is HTMLInputElement | HTMLTextAreaElement {
  return element instanceof HTMLTextAreaElement || element instanceof HTMLInputElement;
}

function fieldSelection(field: HTMLInputElement | HTMLTextAreaElement): FieldSelection | null {
  // Inputs of kinds without a text selection (checkboxes, numbers, sliders) answer null.
  if (field.selectionStart === null || field.selectionEnd === null) return null;
  return {
    start: field.selectionStart,
    end: field.selectionEnd,
    direction: field.selectionDirection ?? "none",
    scrollTop: field.scrollTop,
    scrollLeft: field.scrollLeft,
  };
}

function documentSelection(element: HTMLElement): DocumentSelection | null {
  const selection = element.ownerDocument.getSelection();
  if (!selection || selection.rangeCount === 0 || !selection.anchorNode || !selection.focusNode) return null;
  if (!element.contains(selection.anchorNode) || !element.contains(selection.focusNode)) return null;
  const { anchorNode, anchorOffset, focusNode, focusOffset } = selection;
  return { anchorNode, anchorOffset, focusNode, focusOffset };
}

/** Where the focus stands now; null when nothing but the page itself has it. */
export function takeFocusPlace(doc: Document = document): FocusPlace | null {
  const element = doc.activeElement;
  if (!(element instanceof HTMLElement) || element === doc.body || element === doc.documentElement) return null;
  if (isTextField(element)) return { element, field: fieldSelection(element), selection: null };
  return { element, field: null, selection: documentSelection(element) };
}

/**
 * Puts the focus back at `place`, on its own element or on `target` (a new element of the same
 * view), with the caret where it stood. False when the element has left the page or refuses focus.
 */
export function returnFocus(place: FocusPlace, target: HTMLElement = place.element): boolean {
  if (!target.isConnected) return false;
  const doc = target.ownerDocument;
  // The caret is put back where the user left it, and that place was in view when the modal opened.
  target.focus({ preventScroll: true });
  if (doc.activeElement !== target) return false;
  const { field, selection } = place;
  if (field && isTextField(target) && target.selectionStart !== null) {
    target.setSelectionRange(field.start, field.end, field.direction);
    target.scrollTop = field.scrollTop;
    target.scrollLeft = field.scrollLeft;
  } else if (selection && target.contains(selection.anchorNode) && target.contains(selection.focusNode)) {
    // Focusing an editable element puts its caret at its start in some engines; this puts it back.
    doc.getSelection()?.setBaseAndExtent(selection.anchorNode, selection.anchorOffset, selection.focusNode, selection.focusOffset);
  }
  return true;
}

/** True while the focus is nowhere, or inside `box`, which is going away: then it is free to give back. */
function focusIsAdrift(doc: Document, box: HTMLElement | null): boolean {
  const active = doc.activeElement;
  return !active || active === doc.body || active === doc.documentElement || (box !== null && box.contains(active));
}

/**
 * For a modal shown in `box`: remembers where the focus stood when it appeared and gives it back
 * there when it goes, unless the user has put the focus somewhere else meanwhile. Call it before
 * the modal moves the focus into itself.
 */
export function useFocusReturn(box: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const place = takeFocusPlace();
    const shown = box.current;
    return () => {
      if (place && focusIsAdrift(place.element.ownerDocument, shown)) returnFocus(place);
    };
  }, [box]);
}
