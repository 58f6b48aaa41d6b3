import { expect, test } from "vitest";
import { NodeSelection, Selection, TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { openForAllTests } from "./opened-editor";
import { selectionBlockClass } from "./selection-blocks";

// Each blank line between the blocks is an empty paragraph of its own.
const opened = openForAllTests("One.\n\nTwo.\n\nThree.\n\nFour.\n\nFive.\n\nSix.\n\n\\pagebreak\n");

/** The caret at the end of the block whose text is `text`. */
function endOf(view: EditorView, text: string): number {
  let pos = -1;
  view.state.doc.forEach((node, offset) => {
    if (node.textContent === text) pos = offset + node.nodeSize - 1;
  });
  return pos;
}

const kept = () => [...opened.root.querySelectorAll(`.ProseMirror > .${selectionBlockClass}`)].map((block) => block.textContent);

// Only the blocks around each end are kept: a selection's middle may be far from both.
test.each([
  ["a caret in the first block", (view: EditorView) => TextSelection.create(view.state.doc, endOf(view, "One.")), ["One.", ""]],
  ["a caret in the middle", (view: EditorView) => TextSelection.create(view.state.doc, endOf(view, "Three.")), ["", "Three.", ""]],
  [
    "a selection from the first block to the fifth",
    (view: EditorView) => TextSelection.create(view.state.doc, endOf(view, "One."), endOf(view, "Five.")),
    ["One.", "", "", "Five.", ""],
  ],
  // The editor keeps an empty paragraph after a trailing page break.
  ["the page break selected", (view: EditorView) => NodeSelection.create(view.state.doc, endOf(view, "Six.") + 3), ["", "Page break", ""]],
] as const)("%s keeps its blocks and their neighbours laid out", (_, select: (view: EditorView) => Selection, expected) => {
  const view = opened.editor.view();
  view.dispatch(view.state.tr.setSelection(select(view)));
  expect(kept()).toEqual(expected);
});
