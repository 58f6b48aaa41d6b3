import { expect, test } from "vitest";
import type { EditorView } from "@milkdown/kit/prose/view";
import { TextSelection, type Command } from "@milkdown/kit/prose/state";
import { addColumnAfter, addRowAfter, deleteColumn, deleteRow } from "@milkdown/kit/prose/tables";
import { editorPerTest, spanOf } from "./opened-editor";

const openEditor = editorPerTest();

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
  ["a new item in a nested list", "- a\n  * b\n  * c\n- d\n", (view: EditorView) => newItemAfter(view, "b", "new"), "- a\n  * b\n  * new\n  * c\n- d\n"],
  ["a new mark in a table cell", "| a   | b |\n|-----|:--|\n| one | two |\n| three | 4 |\n", (view: EditorView) => bold(view, "two"), "| a   | b |\n|-----|:--|\n| one | **two** |\n| three | 4 |\n"],
  ["a new mark in a CR LF table without outer pipes", crlf("a | b\n--|--\none | two\n"), (view: EditorView) => bold(view, "two"), crlf("a | b\n--|--\none | **two**\n")],
])("%s changes only its lines", async (_name, text, edit, expected) => {
  const { editor } = await openEditor(text);
  edit(editor.view());
  expect(editor.markdown()).toBe(expected);
});

const inCell = (word: string, command: Command) => (view: EditorView) => {
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, spanOf(view.state.doc, word)[0])));
  if (!command(view.state, view.dispatch)) throw new Error("table command refused");
};
const aligned = "| name  | size |\n|-------|------|\n| one   | 1    |\n| three | 3    |\n";

// Rows and columns put in or taken out: the other rows keep their bytes, new cells the table's style.
test.each([
  ["a row added to a padded table", aligned, inCell("one", addRowAfter), "| name  | size |\n|-------|------|\n| one   | 1    |\n|       |      |\n| three | 3    |\n"],
  ["a row taken out of a padded table", aligned, inCell("one", deleteRow), "| name  | size |\n|-------|------|\n| three | 3    |\n"],
  ["a row added after the last, CR LF and no outer pipes", crlf("a | b\n--|--\none | two\n"), inCell("one", addRowAfter), crlf("a | b\n--|--\none | two\n| | |\n")],
  ["a row added to a ragged table", "|a|b|\n|-|-|\n|x|y|\n|long cell|z|\n", inCell("x", addRowAfter), "|a|b|\n|-|-|\n|x|y|\n|||\n|long cell|z|\n"],
  ["a column added", aligned, inCell("name", addColumnAfter), "| name  |  | size |\n|-------|:-|------|\n| one   |  | 1    |\n| three |  | 3    |\n"],
  ["a column taken out, CR LF", crlf(aligned), inCell("size", deleteColumn), crlf("| name  |\n|-------|\n| one   |\n| three |\n")],
])("%s keeps the other rows' bytes", async (_name, text, edit, expected) => {
  const { editor } = await openEditor(text);
  edit(editor.view());
  expect(editor.markdown()).toBe(expected);
});

/** Presses `key` with the caret at `pos`, as the editor's own key handling takes it. */
const press = (view: EditorView, key: "Enter" | "Backspace", pos?: number) => {
  if (pos !== undefined) view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, pos)));
  const event = new KeyboardEvent("keydown", { key, keyCode: key === "Enter" ? 13 : 8 });
  if (!view.someProp("handleKeyDown", (handle) => handle(view, event))) throw new Error(`${key} not handled`);
};

const joinToParagraphBefore = (word: string) => (view: EditorView) => {
  // The first Backspace takes the blank line between, the second joins the two.
  press(view, "Backspace", spanOf(view.state.doc, word)[0]);
  press(view, "Backspace");
};
const enterAt = (pos: (view: EditorView) => number) => (view: EditorView) => press(view, "Enter", pos(view));
const references = "\n\n[x]: https://e.com\n[y]: ./y.md\n";

// Enter and Backspace: the blocks, items and lines not touched keep their bytes.
test.each([
  [
    "Backspace twice at the start of an item joins it to the one before",
    "* alpha [x]\n* beta & c\n*   gamma\n\n[x]: https://e.com\n",
    (view: EditorView) => {
      press(view, "Backspace", spanOf(view.state.doc, "beta")[0]);
      press(view, "Backspace", spanOf(view.state.doc, "beta")[0]);
    },
    "* alpha [x]beta & c\n*   gamma\n\n[x]: https://e.com\n",
  ],
  [
    "Enter at the end of an item, then text",
    "* alpha [x]\n* beta & c\n\n[x]: https://e.com\n",
    (view: EditorView) => {
      press(view, "Enter", spanOf(view.state.doc, "x")[1]);
      view.dispatch(view.state.tr.insertText("new"));
    },
    "* alpha [x]\n* new\n* beta & c\n\n[x]: https://e.com\n",
  ],
  [
    "Backspace at the start of a paragraph joins it to the one before",
    `See [x] \\& more.\n\n  Then [y] & *this*,\nand that.${references}`,
    joinToParagraphBefore("Then"),
    `See [x] \\& more.Then [y] & *this*,\nand that.${references}`,
  ],
  [
    "Backspace joins paragraphs of a CR LF file",
    crlf(`# Title\n\nSee [x] more.\n\nThen [y].${references}`),
    joinToParagraphBefore("Then"),
    crlf(`# Title\n\nSee [x] more.Then [y].${references}`),
  ],
  [
    "Enter in the middle of a paragraph, before a space",
    `See [x] \\& more here,\nthen [y].${references}`,
    enterAt((view) => spanOf(view.state.doc, "more")[1]),
    `See [x] \\& more\n\nhere,\nthen [y].${references}`,
  ],
  [
    "Enter in the middle of a paragraph, after a space",
    `See [x] \\& more here,\nthen [y].${references}`,
    enterAt((view) => spanOf(view.state.doc, "here")[0]),
    `See [x] \\& more\n\nhere,\nthen [y].${references}`,
  ],
  [
    "Enter at the end of a line inside a paragraph",
    `See [x] \\& more,\nthen [y] here,\nand last.${references}`,
    enterAt((view) => spanOf(view.state.doc, "more,")[1]),
    `See [x] \\& more,\n\nthen [y] here,\nand last.${references}`,
  ],
  [
    "Enter at the start of a line inside a CR LF paragraph",
    crlf(`See [x] \\& more,\nthen [y] here,\nand last.${references}`),
    enterAt((view) => spanOf(view.state.doc, "then")[0]),
    crlf(`See [x] \\& more,\n\nthen [y] here,\nand last.${references}`),
  ],
  [
    "Enter at the start of a line, then Backspace joining the halves again",
    crlf(`See [x] \\& more,\nthen [y] here,\nand last.${references}`),
    (view: EditorView, written: () => string) => {
      press(view, "Enter", spanOf(view.state.doc, "then")[0]);
      written();
      press(view, "Backspace", spanOf(view.state.doc, "then")[0]);
    },
    crlf(`See [x] \\& more,\nthen [y] here,\nand last.${references}`),
  ],
  [
    "text typed in the second half of a paragraph split before a space or at a line's end goes where it was typed",
    "See more here now,\nthen more.\n\nNext.\n",
    (view: EditorView, written: () => string) => {
      // The text is handed over after every key, as the window does.
      press(view, "Enter", spanOf(view.state.doc, "now,")[1]);
      written();
      press(view, "Enter", spanOf(view.state.doc, "See more")[1]);
      written();
      view.dispatch(view.state.tr.insertText("s", spanOf(view.state.doc, "here")[1]));
      written();
      view.dispatch(view.state.tr.insertText("s", spanOf(view.state.doc, "then")[1]));
    },
    "See more\n\nheres now,\n\nthens more.\n\nNext.\n",
  ],
  [
    "Enter in a paragraph of a CR LF file, its blank line as the file writes them",
    crlf(`One [x].\n\nSee [x] more here.${references}`),
    enterAt((view) => spanOf(view.state.doc, "more")[1]),
    crlf(`One [x].\n\nSee [x] more\n\nhere.${references}`),
  ],
  [
    "Enter inside strong text closes it in the first paragraph and opens it in the second",
    "A **bold [x] word** here.\n\n[x]: https://e.com\n",
    enterAt((view) => spanOf(view.state.doc, "x")[1]),
    "A **bold [x]**\n\n**word** here.\n\n[x]: https://e.com\n",
  ],
  [
    "Enter inside the text of an inline link",
    "See [the *good* guide](https://e.com \"t\") [x] now.\n\n[x]: https://e.com\n",
    enterAt((view) => spanOf(view.state.doc, "the")[1]),
    "See [the](https://e.com \"t\")\n\n[*good* guide](https://e.com \"t\") [x] now.\n\n[x]: https://e.com\n",
  ],
  [
    "Enter inside emphasis inside a link",
    "See [the *good book* here](./g.md) now.\n",
    enterAt((view) => spanOf(view.state.doc, "good")[1]),
    "See [the *good*](./g.md)\n\n[*book* here](./g.md) now.\n",
  ],
  [
    "Enter inside the text of reference links stays reference-style",
    `A [long guide][x], a [full one] and [why not][].\n\n[full one]: ./f.md\n[why not]: ./w.md${references}`,
    (view: EditorView, written: () => string) => {
      press(view, "Enter", spanOf(view.state.doc, "long")[1]);
      written();
      press(view, "Enter", spanOf(view.state.doc, "full")[1]);
      written();
      press(view, "Enter", spanOf(view.state.doc, "why")[1]);
    },
    `A [long][x]\n\n[guide][x], a [full][full one]\n\n[one][full one] and [why][why not]\n\n[not][why not].\n\n[full one]: ./f.md\n[why not]: ./w.md${references}`,
  ],
  [
    "Enter in a heading",
    "# Install [x] now\nRun it.\n\n[x]: https://e.com\n",
    enterAt((view) => spanOf(view.state.doc, "x")[1]),
    "# Install [x]\n\n# now\nRun it.\n\n[x]: https://e.com\n",
  ],
  [
    "Enter at the end of a paragraph with a definition below: the blank line goes before the definition",
    "Para [x] one.\n\n[x]: https://e.com\n",
    enterAt((view) => spanOf(view.state.doc, "one.")[1]),
    "Para [x] one.\n\n\n[x]: https://e.com\n",
  ],
  [
    "Enter, text typed in both halves, then Backspace joining them again",
    `See [x] \\& more here.${references}`,
    (view: EditorView) => {
      press(view, "Enter", spanOf(view.state.doc, "more")[1]);
      view.dispatch(view.state.tr.insertText("!", spanOf(view.state.doc, "more")[1]));
      view.dispatch(view.state.tr.insertText("?", spanOf(view.state.doc, "here")[1]));
      press(view, "Backspace", spanOf(view.state.doc, " here")[0]);
    },
    `See [x] \\& more! here?.${references}`,
  ],
])("%s", async (_name, text, edit: (view: EditorView, written: () => string) => void, expected) => {
  const { editor } = await openEditor(text);
  edit(editor.view(), () => editor.markdown());
  expect(editor.markdown()).toBe(expected);
});
