import { expect, test } from "vitest";
import { TextSelection } from "@milkdown/kit/prose/state";
import { editorPerTest } from "./opened-editor";
import { toDocumentEdge } from "./document-edges";

const open = editorPerTest();

/** Runs the jump from after "Middle", types "X" and returns the stored text. */
async function typeAfterJump(markdown: string, edge: "start" | "end", extend = false) {
  const { editor } = await open(markdown);
  const view = editor.view();
  let caret = -1;
  view.state.doc.forEach((node, offset) => {
    if (node.textContent.startsWith("Middle")) caret = offset + 1 + "Middle".length;
  });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, caret)));
  expect(toDocumentEdge(edge, extend)(view.state, view.dispatch)).toBe(true);
  view.dispatch(view.state.tr.insertText("X"));
  return editor.markdown();
}

const code = "First words.\n\nMiddle words.\n\n```js\nconst a = 1;\n```\n";
const pageBreakLast = "First words.\n\nMiddle words.\n\n\\pagebreak\n";
const pageBreakFirst = "\\pagebreak\n\nMiddle words.\n\nLast words.\n";

// A trailing or leading block without text is kept: the key makes a paragraph beside it.
test.each([
  ["a paragraph", "end", "First words.\n\nMiddle words.\n\nLast words.\n", "First words.\n\nMiddle words.\n\nLast words.X\n"],
  ["a paragraph", "start", "First words.\n\nMiddle words.\n\nLast words.\n", "XFirst words.\n\nMiddle words.\n\nLast words.\n"],
  // The editor keeps an empty paragraph after trailing code, as a place to write.
  ["code", "end", code, code + "\nX\n"],
  ["a page break", "end", pageBreakLast, pageBreakLast + "\nX\n"],
  ["a page break", "start", pageBreakFirst, "X\n\n" + pageBreakFirst],
] as const)("a document with %s at its edge: typing after a jump to its %s lands there", async (_, edge, markdown, expected) => {
  expect(await typeAfterJump(markdown, edge)).toBe(expected);
});

test.each(["start", "end"] as const)("extending the selection to the %s takes in everything from the caret that way", async (edge) => {
  const typed = await typeAfterJump("First words.\n\nMiddle words.\n\nLast words.\n", edge, true);
  expect(typed).toMatch(edge === "end" ? /^First words\.\n\nMiddleX\n$/ : /^X words\.\n\nLast words\.\n$/);
});
