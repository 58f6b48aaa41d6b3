import { describe, expect, test } from "vitest";
import { collapseBlankLines, collapseForEditor, expandBlankLines } from "./blank-lines";

describe("collapseBlankLines", () => {
  test.each([
    ["empty text", "", ""],
    ["one line ending", "\n", "\n"],
    ["three blank lines", "\n\n\n", "\n\n\n"],
    ["one tag paragraph", "A\n\n<br />\n\nB\n", "A\n\nB\n"],
    ["two tag paragraphs", "A\n\n<br />\n\n<br />\n\nB\n", "A\n\n\nB\n"],
    ["a tag line inside a paragraph is its line break", "A\n<br>\nB", "A\n<br>\nB"],
    ["tag forms in any case", "A\n\n<BR/>\n\n<Br >\n\nB", "A\n\n\nB"],
    ["a tag line opening an HTML block is the block's", "A\n\n\n<br />\nB", "A\n\n\n<br />\nB"],
    ["a tag line ending an HTML block is the block's", "<div>\n<br />\n\n<br />\n\nB", "<div>\n<br />\n\nB"],
    ["tag lines next to each other are one HTML block", "A\n\n<br>\n<br>\n\nB", "A\n\n<br>\n<br>\n\nB"],
    ["blank lines with spaces become empty", "A\n  \n\t\nB", "A\n\n\nB"],
    ["indented tag is text", "A\n\n  <br />\n\nB", "A\n\n  <br />\n\nB"],
    ["leading tags", "<br />\n\n<br />\n\nA\n", "\n\nA\n"],
    ["CR LF kept", "A\r\n\r\n<br />\r\n\r\nB\r\n", "A\r\n\r\nB\r\n"],
    ["mixed endings use CR LF", "A\n\n<br />\r\n\nB\n", "A\r\n\r\nB\r\n"],
    ["only one final ending kept", "A\n\n", "A\n\n"],
    ["trailing empty paragraph", "A\n\n<br />\n", "A\n\n"],
    ["tags inside a backtick fence", "```\n<br />\n\n\n```\n\n<br />\n\nB", "```\n<br />\n\n\n```\n\nB"],
    ["tags inside a tilde fence", "~~~js\n<br />\n~~~~\n\n<br />", "~~~js\n<br />\n~~~~\n"],
    ["indented fence", "  ```\n<br />\n  ```\n\n<br />\n\nB", "  ```\n<br />\n  ```\n\nB"],
    ["four backticks closed by three", "````\n<br />\n```\n\n<br />\n\nB", "````\n<br />\n```\n\nB"],
    ["backticks not closed by tildes", "```\n~~~\n<br />\n```", "```\n~~~\n<br />\n```"],
    ["unclosed fence runs to the end", "```\n<br />\n\n<br />", "```\n<br />\n\n<br />"],
  ])("%s", (_name, input, expected) => {
    expect(collapseBlankLines(input)).toBe(expected);
  });
});

describe("expandBlankLines", () => {
  test.each([
    ["no blank line: nothing to show", "# A\nB\n", "# A\nB\n"],
    ["one blank line gives one tag paragraph", "A\n\nB\n", "A\n\n<br />\n\nB\n"],
    ["two blank lines give two", "A\n\n\nB", "A\n\n<br />\n\n<br />\n\nB"],
    ["blank lines holding spaces count", "A\n \n\t\nB", "A\n\n<br />\n\n<br />\n\nB"],
    ["leading gap", "\n\nA\n", "<br />\n\n<br />\n\nA\n"],
    ["leading spaces without a line break", "  A\n", "  A\n"],
    ["CR LF", "A\r\n\r\nB\r\n", "A\r\n\r\n<br />\r\n\r\nB\r\n"],
    ["blank lines inside a list stay", "- a\n\n\n- b\n", "- a\n\n\n- b\n"],
    ["blank lines inside a quotation stay", "> a\n>\n>\n> b\n", "> a\n>\n>\n> b\n"],
    ["blank lines inside code stay", "```\na\n\n\nb\n```\n", "```\na\n\n\nb\n```\n"],
    ["blank lines after the last block stay", "A\n\n\n\n", "A\n\n\n\n"],
    ["empty text", "", ""],
    ["math and tables are blocks", "$$\nx\n$$\n\n| a |\n| - |\n| 1 |\n", "$$\nx\n$$\n\n<br />\n\n| a |\n| - |\n| 1 |\n"],
    ["footnote definitions are blocks", "A[^1]\n\n[^1]: note\n", "A[^1]\n\n<br />\n\n[^1]: note\n"],
  ])("%s", (_name, input, expected) => {
    expect(expandBlankLines(input)).toBe(expected);
  });
});

describe("round trip through the editor's form", () => {
  // The editor writes blocks one blank line apart and each empty paragraph as a tag line.
  const editorForm = (text: string) => expandBlankLines(text);
  test.each([
    "A\n\nB\n",
    "A\n\n\nB\n",
    "A\n\n\n\n\nB",
    "\n\n\nA\n\nB\n",
    "A\r\n\r\n\r\nB\r\n",
    "# T\n\n\n- a\n- b\n\n\n\n```\nx\n\n\n```\n\n> q\n",
  ])("%j survives", (text) => {
    expect(collapseBlankLines(editorForm(text))).toBe(text);
    expect(collapseBlankLines(editorForm(collapseBlankLines(editorForm(text))))).toBe(text);
  });

  test("a line break the editor writes as a tag line inside a paragraph stays one", () => {
    expect(collapseBlankLines("A\n<br>\nB")).toBe("A\n<br>\nB");
  });
});

describe("collapseForEditor", () => {
  test.each([
    ["a text without tag lines is shown as it is", "A\n  \n\t\n\nB\n", "A\n  \n\t\n\nB\n"],
    ["a tag line and the blank lines around it count once", "A\n\n<br />\n\nB\n", "A\n\nB\n"],
    ["each tag line of a run counts", "<br>\n\n<BR/>\n\nA", "\n\nA"],
    ["blank lines alone keep their spaces beside a collapsed run", "A\n \n\nB\n\n<br>\n\nC", "A\n \n\nB\n\nC"],
    ["tag lines inside a fence stay", "```\n<br />\n```\n\n<br />\n\nB", "```\n<br />\n```\n\nB"],
    ["a tag line inside a paragraph or HTML block stays", "A\n<br>\nB\n\n<div>\n<br />\n</div>\n", "A\n<br>\nB\n\n<div>\n<br />\n</div>\n"],
  ])("%s", (_name, input, expected) => {
    const shown = collapseForEditor(input);
    expect(shown.text).toBe(expected);
    // Every line of the result that holds text maps back onto the same text in the input.
    let start = 0;
    for (const line of shown.text.split("\n")) {
      const from = shown.toSource(start);
      expect(input.slice(from, from + line.length)).toBe(line);
      expect(shown.toSource(start + line.length)).toBe(from + line.length);
      start += line.length + 1;
    }
    expect(shown.toSource(shown.text.length)).toBe(input.length);
  });
});
