import { describe, expect, test } from "vitest";
import type { FormattedEditor } from "./formatted-editor";
import type { EditorView } from "@milkdown/kit/prose/view";
import { editorPerTest, openEditor, positionAfter, spanOf } from "./opened-editor";

const openOne = editorPerTest();
const open = async (markdown: string) => (await openOne(markdown)).editor;

function typeAfter(opened: FormattedEditor, marker: string, typed: string) {
  const view = opened.view();
  view.dispatch(view.state.tr.insertText(typed, positionAfter(view.state.doc, marker)));
}

const crlf = (text: string) => text.replace(/\n/g, "\r\n");

// Files whose own way of writing the editor would change if it wrote them whole.
const untouchedForms: Array<[string, string]> = [
  ["star bullets and plus bullets", "* one\n* two\n\nAnchor text.\n\n+ three\n"],
  ["reference links and their definitions", "See [the guide][g] and [this].\n\nAnchor text.\n\n[g]: https://example.com/g \"Guide\"\n[this]: ./this.md\n"],
  ["front matter", "---\ntitle: x\ntags: [a, b]\n---\n\n# Title\n\nAnchor text.\n"],
  ["front matter with CR LF and a byte-order mark", crlf("\uFEFF---\ntitle: x\n---\nAnchor text.\n\nMore.\n")],
  ["trailing blank lines", "Anchor text.\n\nEnd.\n\n\n\n"],
  ["no final line ending", "Anchor text.\n\nEnd."],
  ["escapes and entities", "Mail me \\@ home &nbsp; or `*`.\n\n> [!WARNING]\n> Careful \\*here\\*.\n\nAnchor text.\n"],
  ["HTML lines and line-break tags", "<div align=\"center\">\n  <img src=\"a.png\">\n</div>\n\nline one<br>\nline two\n\nAnchor text.\n"],
  ["padded table and setext heading", "Title\n=====\n\n| a   | b |\n|-----|---|\n| 1   | 2 |\n\nAnchor text.\n"],
  ["quote markers and indented code", ">quote without space\n\n    indented code\n\nAnchor text.\n"],
  ["an indented list after the paragraph", "Anchor text.\n\n * item one\\\n   more\n\n * item two\n"],
  ["mixed line endings", "Anchor text.\r\n\r\nFirst line\nsecond line\r\n"],
  ["a latex fence and a page break", "```latex\n\\frac{a}{b}\n```\n\n<!-- PageBreak -->\n\nAnchor text.\n"],
  ["many blank lines between blocks", "\n\nAnchor text.\n\n\n\n# H\n   \n\n- a\n"],
];

describe("stored text through the formatted editor", () => {
  test.each(untouchedForms)("opening keeps every byte: %s", async (_name, text) => {
    const opened = await open(text);
    expect(opened.markdown()).toBe(text);
    // A selection change alone (the editor then adds its closing paragraph) changes nothing either.
    const view = opened.view();
    view.dispatch(view.state.tr.setSelection(view.state.selection));
    expect(opened.markdown()).toBe(text);
  });

  test.each(untouchedForms)("typing in one paragraph rewrites only that paragraph: %s", async (_name, text) => {
    const opened = await open(text);
    typeAfter(opened, "Anchor text", "!");
    expect(opened.markdown()).toBe(text.replace("Anchor text", "Anchor text!"));
  });

  test("a paragraph using reference links keeps its meaning and the definitions stay", async () => {
    const text = "See [the guide][g] now.\n\n[g]: https://example.com/g\n";
    const opened = await open(text);
    typeAfter(opened, "now", "!");
    const written = opened.markdown();
    expect(written).toContain("[g]: https://example.com/g");
    expect(written).toMatch(/\[the guide\]\S*https:\/\/example\.com\/g|\[the guide\]\[g\]/);
    expect(written).toContain("now!");
  });

  // A block is read back with the definitions its text may name, matched as labels are.
  test.each([
    ["a label in other case and spacing", "See [the guide][Foo  BAR] ends.\n\n[u1]: /1\n[foo bar]: /g\n[u2]: /2\n"],
    ["a collapsed label across lines", "See [Foo\nbar][] ends.\n\n[u1]: /1\n[foo bar]: /g\n"],
    ["a label that folds to other letters", "See [Straße][] ends.\n\n[STRASSE]: /s\n[u1]: /1\n"],
    ["a footnote", "See this[^Long note] ends.\n\n[u1]: /1\n\n[^long note]: The note.\n"],
  ])("typing beside a reference keeps it as written: %s", async (_name, text) => {
    const opened = await open(text);
    typeAfter(opened, "ends", "!");
    expect(opened.markdown()).toBe(text.replace("ends", "ends!"));
  });

  // Definitions inside a list item or quotation count as they do at the top level.
  const innerDefinitions: Array<[string, string, string]> = [
    ["in a list item", "- item\n\n  [foo]: https://e.com/foo\n\nSee [foo] here.\n", "item"],
    ["in a quotation", "> quote\n>\n> [foo]: https://e.com/foo\n\nSee [foo] here.\n", "quote"],
    ["over lines, in a list in a quotation", '> - item\n>\n>   [foo]:\n>   https://e.com/foo\n>   "Title"\n\nSee [foo] here.\n', "item"],
    ["in a list item, CR LF", "- item\r\n\r\n  [foo]: https://e.com/foo\r\n- two\r\n\r\nSee [foo] here.\r\n", "item"],
  ];
  test.each(innerDefinitions)("letters typed beside a link defined %s go where they were typed", async (_name, text) => {
    for (const [marker, expected] of [
      ["See fo", text.replace("See [foo]", "See [foXo][foo]")],
      ["See foo he", text.replace("here", "heXre")],
    ]) {
      const opened = await open(text);
      typeAfter(opened, marker, "X");
      expect(opened.markdown()).toBe(expected);
    }
  });

  test.each(innerDefinitions)("a structural edit keeps a definition %s where it was", async (_name, text, word) => {
    const opened = await open(text);
    const view = opened.view();
    const [from, to] = spanOf(view.state.doc, word);
    view.dispatch(view.state.tr.addMark(from + 1, to, view.state.schema.marks.strong.create()));
    const bold = text.replace(word, `${word[0]}**${word.slice(1)}**`);
    expect(opened.markdown()).toBe(bold);
    // Enter at the end of the item or quotation: a new empty one after it.
    view.dispatch(view.state.tr.split(view.state.doc.resolve(to).end(), 2));
    const written = opened.markdown();
    expect(written).toContain(text.split(/\r?\n/).find((line) => line.includes("[foo]:"))!);
    expect(written.endsWith(text.slice(text.indexOf("See")))).toBe(true);
  });

  test.each([
    ["a link split around emphasis", "[*pie*.padAngle](#x) ends.\n", "[*pie*.padAngle](#x) ends!\n"],
    ["a link with a strong middle", "[a **b** c](https://e.com \"t\") ends.\n", "[a **b** c](https://e.com \"t\") ends!\n"],
    ["two different links stay two", "[a](#1)*[b](#2)* ends.\n", "[a](#1)*[b](#2)* ends!\n"],
    ["definitions above the paragraph stay where they are", "[foo]: /url \"title\"\n\n[foo] ends.\n", "[foo]: /url \"title\"\n\n[foo] ends!\n"],
  ])("an edited paragraph keeps its meaning: %s", async (_name, text, expected) => {
    const opened = await open(text);
    typeAfter(opened, "ends", "!");
    expect(opened.markdown().replace("ends!.", "ends!")).toBe(expected);
  });

  test.each([
    ["a latex fence stays a fence", "```latex\n\\frac{a}{b}\n```\n", "\\frac{a}{b}", "```latex\n\\frac{a}{b}!\n```\n"],
    ["a math block stays a math block", "$$\nx^2\n$$\n", "x^2", "$$\nx^2!\n$$\n"],
    ["an alert keeps its marker", "> [!WARNING]\n> Careful.\n", "Careful", "> [!WARNING]\n> Careful!.\n"],
    ["a list rewritten before a kept list does not merge with it", "* a\n* b\n\n- c\n- d\n", "b", "* a\n* b!\n\n- c\n- d\n"],
    ["a list rewritten after a kept list does not merge with it", "- a\n- b\n\n* c\n* d\n", "d", "- a\n- b\n\n* c\n* d!\n"],
    ["ordered lists keep apart by their delimiters", "1. a\n\n1) b\n", "b", "1. a\n\n1) b!\n"],
    ["a line-break tag inside a paragraph stays", "one<br>\ntwo\n", "two", "one<br>\ntwo!\n"],
    ["headings of the same text without blank lines between, their ids moving", "# foo\n## foo\n###### foo\n", "foo", "# foo!\n## foo\n###### foo\n"],
  ])("an edited block keeps its meaning: %s", async (_name, text, marker, expected) => {
    const opened = await open(text);
    typeAfter(opened, marker, "!");
    expect(opened.markdown()).toBe(expected);
  });

  // Only a tag line between blank lines stands for a blank line; one touching text is that block's.
  test.each([
    ["a paragraph's line break", "Line one\n<br>\nLine two\n\nAnchor text.\n", 'doc(paragraph("Line one", hardbreak, html, hardbreak, "Line two"), paragraph, paragraph("Anchor text."))'],
    ["a self-closing one", "Line one\n<br />\nLine two\n", 'doc(paragraph("Line one", hardbreak, html, hardbreak, "Line two"))'],
    ["an HTML block's line", "<div>\n<br />\n</div>\n\nAnchor text.\n", "doc(paragraph(html), paragraph, paragraph(\"Anchor text.\"))"],
    ["a gap between blocks", "Para.\n\n<br>\n\nAnchor text.\n", 'doc(paragraph("Para."), paragraph, paragraph("Anchor text."))'],
  ])("a line-break tag line shows as written: %s", async (_name, text, shown) => {
    const opened = await open(text);
    expect(opened.view().state.doc.toString()).toBe(shown);
    typeAfter(opened, text.includes("Anchor") ? "Anchor text" : "Line two", "!");
    expect(opened.markdown()).toBe(text.replace(text.includes("Anchor") ? "Anchor text" : "Line two", "$&!"));
  });

  // The editor fills a short row with empty cells once its table is edited; the rows stay as written.
  const shortRow = "| Day | Plan |\n| :-- | ---: |\n| Mon | Swim |\n| Tue |\n\nAnchor text.\n";
  test.each([
    ["in a row beside a short one", shortRow, "Mon", shortRow.replace("Mon", "Monday")],
    ["in the short row", shortRow, "Tue", shortRow.replace("Tue", "Tueday")],
    ["without outer pipes", "Day | Plan\n--- | ---\nMon\nTue | Run\n", "Tue", "Day | Plan\n--- | ---\nMon\nTueday | Run\n"],
    ["in a quotation", "> | Day     | Plan |\n> |---------|------|\n> | Mon     | Swim |\n> | Tuesday |\n", "Mon", "> | Day     | Plan |\n> |---------|------|\n> | Monday     | Swim |\n> | Tuesday |\n"],
    ["in a list item", "- Plan:\n\n  | Day     | Plan |\n  | ------- | ---- |\n  | Mon     | Swim |\n  | Tuesday |\n", "Mon", "- Plan:\n\n  | Day     | Plan |\n  | ------- | ---- |\n  | Monday     | Swim |\n  | Tuesday |\n"],
  ])("typing in a table cell changes only its row: %s", async (_name, text, marker, expected) => {
    const opened = await open(text);
    typeAfter(opened, marker, "day");
    expect(opened.markdown()).toBe(expected);
  });

  test("text typed into a cell a short row lacks gives the row that cell alone", async () => {
    const opened = await open(shortRow);
    typeAfter(opened, "Mon", "day");
    const view = opened.view();
    let empty = -1;
    view.state.doc.descendants((node, pos) => {
      if (empty < 0 && node.type.name === "table_cell" && node.textContent === "") empty = pos + 2;
    });
    view.dispatch(view.state.tr.insertText("Run", empty));
    expect(opened.markdown()).toBe(shortRow.replace("Mon", "Monday").replace("| Tue |", "| Tue | Run |"));
  });

  // Markers between punctuation and a letter do not work; the letter beside them is written as a reference.
  const joinAfter = (marker: string) => (view: EditorView) => {
    let second = -1;
    view.state.doc.forEach((node, offset) => {
      if (node.textContent.includes("Our")) second = offset;
    });
    view.dispatch(view.state.tr.delete(positionAfter(view.state.doc, marker), second + 1));
  };
  const strong = (word: string) => (view: EditorView) => {
    const [from, to] = spanOf(view.state.doc, word);
    view.dispatch(view.state.tr.addMark(from, to, view.state.schema.marks.strong.create()));
  };
  test.each([
    ["a join after strong text ending in punctuation", "Intro line with **Do not file.**\n\nOur keys are here.\n", joinAfter("file."), "Intro line with **Do not file.**&#x4F;ur keys are here.\n"],
    ["a join after emphasis, under a heading", "# Head\n\nIntro with _Do not file._\n\nOur keys.\n", joinAfter("file."), "# Head\n\nIntro with _Do not file._&#x4F;ur keys.\n"],
    ["a join before strong text starting with punctuation", "Intro line\n\n**.Our** keys.\n", joinAfter("line"), "Intro lin&#x65;**.Our** keys.\n"],
    ["strong text made to end in punctuation", "Intro file.Our keys.\n\nAnchor text.\n", strong("file."), "Intro **file.**&#x4F;ur keys.\n\nAnchor text.\n"],
    ["strong text made to start with punctuation", "Intro x.b keys.\n", strong(".b"), "Intro &#x78;**.b** keys.\n"],
    ["strong text in a list item", "- a file.Our\n", strong("file."), "- a **file.**&#x4F;ur\n"],
  ])("emphasis stays emphasis when stored: %s", async (_name, text, edit, expected) => {
    const opened = await open(text);
    edit(opened.view());
    const shown = opened.view().state.doc.toString();
    expect(opened.markdown()).toBe(expected);
    const again = await openEditor(expected);
    try {
      expect(again.editor.view().state.doc.toString()).toBe(shown);
    } finally {
      await again.close();
    }
  });

  test("text typed right after an HTML block changes only that block's last line", async () => {
    const opened = await open("Foo\n<div>\nbar\n</div>\n");
    const view = opened.view();
    let end = 0;
    view.state.doc.forEach((node, offset) => {
      if (node.textContent === "" && node.childCount > 0 && end === 0) end = offset + node.nodeSize - 1;
    });
    view.dispatch(view.state.tr.insertText("Z", end));
    // The editor's own writing of the block reads the same: the text joins the HTML.
    expect(opened.markdown()).toBe("Foo\n<div>\nbar\n</div>Z\n");
  });

  test("edited front matter is written back as front matter, in the file's line endings", async () => {
    const text = crlf("---\ntitle: x\n---\n\nBody.\n");
    const opened = await open(text);
    typeAfter(opened, "title: x", "y");
    expect(opened.markdown()).toBe(crlf("---\ntitle: xy\n---\n\nBody.\n"));
  });

  test("structural edits keep the blank lines around untouched blocks", async () => {
    const text = "* a\n* b\n\n\nPara one.\n\n\n\nPara two.\n";
    const opened = await open(text);
    const view = opened.view();
    // Delete the middle paragraph: its neighbours and the blank lines the user left stay.
    const doc = view.state.doc;
    let from = -1;
    doc.forEach((node, offset) => {
      if (node.textContent === "Para one.") from = offset;
    });
    view.dispatch(view.state.tr.delete(from, from + doc.nodeAt(from)!.nodeSize));
    const written = opened.markdown();
    expect(written.startsWith("* a\n* b\n")).toBe(true);
    expect(written.endsWith("\nPara two.\n")).toBe(true);
    expect(written).not.toContain("Para one.");
  });

  test("an empty paragraph typed at the end survives as a blank line", async () => {
    const opened = await open("Last words.\n");
    const view = opened.view();
    view.dispatch(view.state.tr.insert(view.state.doc.content.size, view.state.schema.nodes.paragraph.create()));
    expect(opened.markdown()).toBe("Last words.\n\n");
  });

  test.each([
    ["a leading image", "![logo](logo.png)\n\nHello world.\n"],
    ["a leading rule", "---\n\nHello world.\n"],
    ["a leading page break", "\\pagebreak\n\nHello world.\n"],
  ])("the first key after opening never replaces %s", async (_name, text) => {
    const opened = await open(text);
    const view = opened.view();
    view.dispatch(view.state.tr.insertText("x"));
    const written = opened.markdown();
    expect(written).toContain("Hello world.");
    expect(written.replace("x", "")).toContain(text.split("\n")[0]);
  });
});
