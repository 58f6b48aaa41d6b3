import { expect, test } from "vitest";
import { editorPerTest, spanOf } from "./opened-editor";

const openEditor = editorPerTest();

// A new mark makes the editor write the block anew; empty items must stay empty, not `<br />`.
test.each([
  ["an empty bullet item", "- foo\n-\n- bar\n", "- foo\n-\n- **bar**\n"],
  ["an empty ordered item before a nested list", "1. bar\n2.\n   - nested\n", /^1\. \*\*bar\*\*\n2\.(?: - nested\n|\n {3}- nested\n)$/],
  ["an empty paragraph in a quotation", "> bar\n>\n> <br>\n>\n> baz\n", /^> \*\*bar\*\*\n(?:>\n)?> baz\n$/],
])("a rewritten block writes no line-break tag for %s", async (_name, text, expected) => {
  const { editor } = await openEditor(text);
  const view = editor.view();
  const [from, to] = spanOf(view.state.doc, "bar");
  view.dispatch(view.state.tr.addMark(from, to, view.state.schema.marks.strong.create()));
  const written = editor.markdown();
  expect(written).not.toMatch(/<br/);
  if (typeof expected === "string") expect(written).toBe(expected);
  else expect(written).toMatch(expected);
});
