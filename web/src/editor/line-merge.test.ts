import { afterEach, expect, test } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  await opened?.close();
  opened = null;
});

/** The span of the first text `word` in the document. */
function spanOf(doc: ProseNode, word: string): [number, number] {
  let span: [number, number] | null = null;
  doc.descendants((node, pos) => {
    if (span || !node.isText) return !span;
    const at = node.text!.indexOf(word);
    if (at >= 0) span = [pos + at, pos + at + word.length];
    return false;
  });
  if (!span) throw new Error(`No text ${word}`);
  return span;
}

const crlf = (text: string) => text.replace(/\n/g, "\r\n");

const bold = (view: EditorView, word: string) => {
  const [from, to] = spanOf(view.state.doc, word);
  view.dispatch(view.state.tr.addMark(from, to, view.state.schema.marks.strong.create()));
};

/** A new item after the one ending in `word`, holding `text`: the list item is split there, then typed in. */
const newItemAfter = (view: EditorView, word: string, text: string) => {
  const [, end] = spanOf(view.state.doc, word);
  view.dispatch(view.state.tr.split(end, 2));
  view.dispatch(view.state.tr.insertText(text, end + 4));
};

// Structural edits: the block is written by the editor, but only the lines it changed replace the user's.
test.each([
  ["a new mark on one line of a paragraph", "See [the guide][g] \\& more,\nthen a word here,\nand Tom & Jerry.\n\n[g]: ./g.md\n", (view: EditorView) => bold(view, "word"), "See [the guide][g] \\& more,\nthen a **word** here,\nand Tom & Jerry.\n\n[g]: ./g.md\n"],
  ["a new item in a star list", "* alpha\n* beta\n*   gamma\n", (view: EditorView) => newItemAfter(view, "beta", "new"), "* alpha\n* beta\n* new\n*   gamma\n"],
  ["a new item in an ordered list with wide spacing", "1.  one\n2.  two\n", (view: EditorView) => newItemAfter(view, "one", "new"), "1.  one\n2.  new\n3.  two\n"],
  ["a new mark in a CR LF list", crlf("- [x](./x.md) one\n- two\n- three\n"), (view: EditorView) => bold(view, "two"), crlf("- [x](./x.md) one\n- **two**\n- three\n")],
  ["a new mark in a quotation", "> Tom & Jerry,\n> a word\n> and more\n", (view: EditorView) => bold(view, "word"), "> Tom & Jerry,\n> a **word**\n> and more\n"],
])("%s changes only its lines", async (_name, text, edit, expected) => {
  opened = await openEditor(text);
  edit(opened.editor.view());
  expect(opened.editor.markdown()).toBe(expected);
});
