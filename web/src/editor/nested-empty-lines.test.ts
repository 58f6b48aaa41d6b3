import { afterEach, expect, test } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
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

// A new mark makes the editor write the block anew; empty items must stay empty, not `<br />`.
test.each([
  ["an empty bullet item", "- foo\n-\n- bar\n", "- foo\n-\n- **bar**\n"],
  ["an empty ordered item before a nested list", "1. bar\n2.\n   - nested\n", /^1\. \*\*bar\*\*\n2\.(?: - nested\n|\n {3}- nested\n)$/],
  ["an empty paragraph in a quotation", "> bar\n>\n> <br>\n>\n> baz\n", /^> \*\*bar\*\*\n(?:>\n)?> baz\n$/],
])("a rewritten block writes no line-break tag for %s", async (_name, text, expected) => {
  opened = await openEditor(text);
  const view = opened.editor.view();
  const [from, to] = spanOf(view.state.doc, "bar");
  view.dispatch(view.state.tr.addMark(from, to, view.state.schema.marks.strong.create()));
  const written = opened.editor.markdown();
  expect(written).not.toMatch(/<br/);
  if (typeof expected === "string") expect(written).toBe(expected);
  else expect(written).toMatch(expected);
});
