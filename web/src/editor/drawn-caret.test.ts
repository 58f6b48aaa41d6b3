import { afterEach, expect, test } from "vitest";
import { TextSelection } from "@milkdown/kit/prose/state";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  await opened?.close();
  opened = null;
});

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

test("the caret is drawn in a layer beside the document: typing touches only the edited block, a range hides the caret", async () => {
  opened = await openEditor("First paragraph.\n\nSecond paragraph.\n");
  const view = opened.editor.view();
  const layer = view.dom.parentElement!.querySelector(":scope > .drawn-caret-layer")!;
  // After the editable element, where the caret's rules look for it.
  expect(view.dom.compareDocumentPosition(layer) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  const caret = layer.firstElementChild as HTMLElement;
  expect(caret.classList.contains("prosemirror-virtual-cursor")).toBe(true);
  // Nothing of the caret is inside the editable element, where every block would be its sibling.
  expect(view.dom.querySelector(".prosemirror-virtual-cursor, .ProseMirror-widget")).toBeNull();

  const second = [...view.dom.querySelectorAll("p")].find((p) => p.textContent === "Second paragraph.")!;
  const end = view.state.doc.content.size - 1;
  view.focus();
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, end)));
  const watch = new MutationObserver(() => {});
  watch.observe(view.dom, { subtree: true, childList: true, attributes: true, characterData: true });
  for (const text of ["a", "b", "c"]) view.dispatch(view.state.tr.insertText(text));
  const touched = watch.takeRecords().map((record) => record.target);
  watch.disconnect();
  expect(second.textContent).toBe("Second paragraph.abc");
  expect(touched.length).toBeGreaterThan(0);
  expect(touched.filter((node) => !second.contains(node))).toEqual([]);

  await nextFrame();
  expect(caret.hidden).toBe(false);
  // A range has no caret, hidden at once; a caret brings it back with the next frame.
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 2, 6)));
  expect(caret.hidden).toBe(true);
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 3)));
  await nextFrame();
  expect(caret.hidden).toBe(false);

  await opened.close();
  opened = null;
  expect(layer.isConnected).toBe(false);
});
