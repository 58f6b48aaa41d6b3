import { afterEach, expect, test } from "vitest";
import { TextSelection } from "@milkdown/kit/prose/state";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  await opened?.close();
  opened = null;
});

test("typing touches only the edited block: the drawn caret's widget is kept, not made again", async () => {
  opened = await openEditor("First paragraph.\n\nSecond paragraph.\n");
  const view = opened.editor.view();
  const caret = view.dom.querySelector(".prosemirror-virtual-cursor") ?? view.dom.firstElementChild;
  const second = [...view.dom.querySelectorAll("p")].find((p) => p.textContent === "Second paragraph.")!;
  const end = view.state.doc.content.size - 1;
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, end)));

  const watch = new MutationObserver(() => {});
  watch.observe(view.dom, { subtree: true, childList: true, attributes: true, characterData: true });
  for (const text of ["a", "b", "c"]) view.dispatch(view.state.tr.insertText(text));
  const touched = watch.takeRecords().map((record) => record.target);
  watch.disconnect();

  expect(second.textContent).toBe("Second paragraph.abc");
  expect(touched.length).toBeGreaterThan(0);
  expect(touched.filter((node) => !second.contains(node))).toEqual([]);
  // The caret is still the widget at the start of the document; a range hides it, a caret brings it back.
  expect(view.dom.firstElementChild).toBe(caret);
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 2, 6)));
  expect(view.dom.contains(caret)).toBe(false);
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 3)));
  expect(view.dom.firstElementChild).toBe(caret);
});
