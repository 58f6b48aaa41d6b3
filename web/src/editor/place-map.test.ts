import { describe, expect, test } from "vitest";
import { documentPositionOf, sourceOffsetOf } from "./place-map";
import { openForAllTests, openEditor } from "./opened-editor";

// "‸" marks the caret in the stored text; it is taken out before the text is opened.
const cases: Array<[string, string]> = [
  ["a plain paragraph", "First paragraph.\n\nSecond para‸graph here.\n"],
  ["inside strong emphasis", "Some **bold wo‸rds** and more.\n"],
  ["in a link's text, its address written after it", "See [the gu‸ide](https://example.com/guide) now.\n"],
  ["in inline code", "Run `npm te‸st` now.\n"],
  ["after an escaped character", "Costs 5 \\* 3 = 15 and mo‸re.\n"],
  ["in a heading", "# A tit‸le\n\nBody.\n"],
  ["in a list item", "- one\n- tw‸o\n- three\n"],
  ["in a quoted list", "> - quoted it‸em\n"],
  ["in a table cell", "| a | b |\n| - | - |\n| ce‸ll | x |\n"],
  ["in a code block", "```js\nconst va‸lue = 1;\n```\n"],
  ["the third of three equal lines", "Same line.\n\nSame line.\n\nSame l‸ine.\n"],
  ["equal lines after one hidden in a comment", "<!-- Same line. -->\n\nSame line.\n\nSame l‸ine.\n\nEnd.\n"],
  ["at the end of a paragraph", "End of this.‸\n\nNext.\n"],
  ["at the start of a paragraph after emphasis", "Intro.\n\n‸Plain start **bold**.\n"],
  ["letters outside ASCII", "Grüße aus Köln, sa‸gt sie.\n"],
  ["CR LF line endings", "One line.\r\n\r\nTwo li‸nes.\r\n"],
];

const marker = "‸";

describe("carrying the caret between the stored text and the formatted view", () => {
  test.each(cases)("%s", async (_name, marked) => {
    const offset = marked.indexOf(marker);
    const markdown = marked.replace(marker, "");
    const opened = await openEditor(markdown);
    try {
      const doc = opened.editor.view().state.doc;
      const position = documentPositionOf(doc, markdown, offset);
      // The same characters on both sides of the caret in the view as in the text.
      const before = markdown.slice(Math.max(0, offset - 2), offset).replace(/[*\s`]/g, "");
      const after = markdown.slice(offset, offset + 2).replace(/[*\s`]/g, "");
      expect(doc.textBetween(position - before.length, position)).toBe(before);
      expect(doc.textBetween(position, position + after.length)).toBe(after);
      expect(sourceOffsetOf(doc, position, markdown)).toBe(offset);
    } finally {
      await opened.close();
    }
  });
});

describe("a caret in markup or between blocks", () => {
  const markdown = "Intro.\n\n**Bold** start.\n\n\n\n## Head\n";
  const shared = openForAllTests(markdown);

  // Each caret lands just before `after` or just after `before`.
  test.each([
    ["before the stars", markdown.indexOf("**"), "", "Bold"],
    ["between the stars and the word", markdown.indexOf("Bold"), "", "Bold"],
    ["on a blank line", markdown.indexOf("\n\n\n") + 1, "start.", ""],
    ["on the heading's marker", markdown.indexOf("##"), "", "Head"],
  ])("%s goes to the nearest text", (_name, offset, before, after) => {
    const doc = shared.editor.view().state.doc;
    const position = documentPositionOf(doc, markdown, offset);
    expect(doc.textBetween(position - before.length, position)).toBe(before);
    expect(doc.textBetween(position, position + after.length)).toBe(after);
  });

  test("offsets past either end stay in the document", () => {
    const doc = shared.editor.view().state.doc;
    for (const offset of [-5, markdown.length + 5]) {
      const position = documentPositionOf(doc, markdown, offset);
      expect(position).toBeGreaterThanOrEqual(0);
      expect(position).toBeLessThanOrEqual(doc.content.size);
    }
    expect(sourceOffsetOf(doc, doc.content.size, markdown)).toBeLessThanOrEqual(markdown.length);
  });
});
