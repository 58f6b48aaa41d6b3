import { afterEach, describe, expect, test } from "vitest";
import { layoutSource } from "./source-layout";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  await opened?.close();
  opened = null;
});

/** The document's top-level nodes: their type, and their text where they hold any. */
function blocks(editor: OpenedEditor): string[] {
  const names: string[] = [];
  editor.editor.view().state.doc.forEach((node) => {
    names.push(node.textContent ? `${node.type.name} ${node.textContent}` : node.type.name);
  });
  return names;
}

describe("front matter", () => {
  test.each([
    ["a closing rule", "---\ntitle: x\n---\n\nBody.\n", true],
    ["a closing line of dots", "---\ntitle: x\n...\nBody.\n", true],
    ["nothing between the lines", "---\n---\nBody.\n", true],
    ["spaces after the markers, CR LF and a byte-order mark", "\uFEFF--- \r\ntitle: x\r\n---\t\r\nBody.\r\n", true],
    ["a blank line after the opener", "---\n\ntitle: x\n---\n", false],
    ["an opener followed by spaces only", "---\n  \ntitle: x\n---\n", false],
    ["no closing line", "---\ntitle: x\n\nBody.\n", false],
    ["an opener that is not the first line", "\n---\ntitle: x\n---\n", false],
  ])("is recognised as the common tools do: %s", (_name, text, expected) => {
    expect(layoutSource(text).layout.frontMatter !== null).toBe(expected);
  });

  test("slide-style notes show their rules and sections, and keep every byte", async () => {
    const text = "---\n\nIntro\n\n---\n\n# Part one\n\nText.\n\n...\n\nEnd.\n";
    opened = await openEditor(text);
    // Each blank line between blocks shows as an empty paragraph.
    expect(blocks(opened)).toEqual([
      "hr",
      "paragraph",
      "paragraph Intro",
      "paragraph",
      "hr",
      "paragraph",
      "heading Part one",
      "paragraph",
      "paragraph Text.",
      "paragraph",
      "paragraph ...",
      "paragraph",
      "paragraph End.",
    ]);
    expect(opened.editor.markdown()).toBe(text);
    const view = opened.editor.view();
    let end = -1;
    view.state.doc.descendants((node, pos) => {
      if (node.isText && node.text === "Text.") end = pos + 4;
    });
    view.dispatch(view.state.tr.insertText("!", end));
    expect(opened.editor.markdown()).toBe(text.replace("Text.", "Text!."));
  });
});

describe("line-break tag lines from disk", () => {
  // Each text ends with a paragraph to edit, away from the tag lines.
  test.each([
    ["one tag line between blank lines", "A\n\n<br />\n\nB\n\nEdit me.\n", ["A", "", "B", "", "Edit me."]],
    ["two tag lines in any case", "A\n\n<br>\n\n<BR/>\n\nB\n\nEdit me.\n", ["A", "", "", "B", "", "Edit me."]],
    ["a tag line between two lines of text is their paragraph's", "A\n<br>\nB\n\nEdit me.\n", ["A\n\nB", "", "Edit me."]],
    ["a leading tag line", "<br />\n\nA\n\nEdit me.\n", ["", "A", "", "Edit me."]],
    ["CR LF endings", "A\r\n\r\n<br />\r\n\r\nB\r\n\r\nEdit me.\r\n", ["A", "", "B", "", "Edit me."]],
    ["a tag line inside a fence stays code", "```\n<br />\n```\n\nEdit me.\n", ["<br />", "", "Edit me."]],
  ])("show as the blank lines they stand for and keep their bytes: %s", async (_name, text, shown) => {
    opened = await openEditor(text);
    const view = opened.editor.view();
    const texts: string[] = [];
    view.state.doc.forEach((node) => texts.push(node.textContent));
    expect(texts).toEqual(shown);
    expect(opened.editor.markdown()).toBe(text);
    let end = -1;
    view.state.doc.descendants((node, pos) => {
      if (node.isText && node.text === "Edit me.") end = pos + 7;
    });
    view.dispatch(view.state.tr.insertText("!", end));
    expect(opened.editor.markdown()).toBe(text.replace("Edit me.", "Edit me!."));
  });
});
