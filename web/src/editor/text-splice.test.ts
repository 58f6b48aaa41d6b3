import { afterEach, describe, expect, test } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  await opened?.close();
  opened = null;
});

/** Position just after the first `marker` in a text block (its text nodes joined). */
function after(doc: ProseNode, marker: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found >= 0) return false;
    if (!node.isTextblock) return true;
    const text = node.textBetween(0, node.content.size, undefined, "\uFFFC");
    const at = text.indexOf(marker);
    if (at >= 0) found = pos + 1 + at + marker.length;
    return false;
  });
  if (found < 0) throw new Error(`No text block holds ${marker}`);
  return found;
}

async function open(text: string) {
  opened = await openEditor(text);
  return opened.editor;
}

const crlf = (text: string) => text.replace(/\n/g, "\r\n");

// Each: the stored text, the text typed after a marker, and the stored text expected after it.
// Every other line stays as it was, whatever the editor would write for it.
const typing: Array<[string, string, string, string, string]> = [
  ["reference links and images elsewhere in the paragraph", "[![Build][build-badge]][build] and [docs][].\nSecond line here.\n\n[build-badge]: https://e.com/b.svg\n[build]: https://e.com/ci\n[docs]: ./docs.md\n", "here", "!", "[![Build][build-badge]][build] and [docs][].\nSecond line here!.\n\n[build-badge]: https://e.com/b.svg\n[build]: https://e.com/ci\n[docs]: ./docs.md\n"],
  ["typing inside a reference link's text", "See [the guide][g] now.\n\n[g]: https://e.com/g\n", "the guide", "s", "See [the guides][g] now.\n\n[g]: https://e.com/g\n"],
  ["a heading with its paragraph right under it", "# Installation\nRun the thing.\n", "thing", "s", "# Installation\nRun the things.\n"],
  ["a heading typed in", "# Installation\nRun the thing.\n", "Install", "!", "# Install!ation\nRun the thing.\n"],
  ["marks nested inside a link", "[**WEBSITE**](https://x.com) and more.\n", "more", "!", "[**WEBSITE**](https://x.com) and more!.\n"],
  ["blank lines at the end of the file", "Para.\n\n\n", "Para", "!", "Para!.\n\n\n"],
  ["other items of the list", "* alpha\n* beta\n  * nested\n*   gamma\n\n1.  one\n2.  two\n", "beta", "!", "* alpha\n* beta!\n  * nested\n*   gamma\n\n1.  one\n2.  two\n"],
  ["an ordered item with wide marker spacing", "1.  one\n2.  two\n", "two", "!", "1.  one\n2.  two!\n"],
  ["a mixed CR LF file", "Line one\r\nline two\nline three\r\n", "two", "!", "Line one\r\nline two!\nline three\r\n"],
  ["a CR LF file", crlf("Para one\nstill one.\n\n- a\n- b\n"), "still", "!", crlf("Para one\nstill! one.\n\n- a\n- b\n")],
  ["characters that need no escape", "Tom & Jerry cost $5 [sic].\n", "Jerry", " & Spike", "Tom & Jerry & Spike cost $5 [sic].\n"],
  ["escapes kept as written", "Not \\*emphasis\\* and \\_this\\_.\n", "this", "!", "Not \\*emphasis\\* and \\_this!\\_.\n"],
  ["a character that needs an escape there", "Stars: x and y*\n", "Stars: ", "*", "Stars: \\*x and y*\n"],
  ["character references", "A &amp; B &copy; C.\n", "A &", "x", "A &amp;x B &copy; C.\n"],
  ["a bare link and trailing spaces", "Visit https://x.com now  \nnext line\n", "next", "!", "Visit https://x.com now  \nnext! line\n"],
  ["a table cell", "| a   | b |\n|-----|---|\n| one | two |\n", "one", "!", "| a   | b |\n|-----|---|\n| one! | two |\n"],
  ["a quotation", ">first line\n> second line\n", "second", "!", ">first line\n> second! line\n"],
  ["a lazy quotation line", "> first line\nsecond line\n", "second", "!", "> first line\nsecond! line\n"],
  ["an empty list item stays as written", "- foo\n-   \n- bar\n", "foo", "!", "- foo!\n-   \n- bar\n"],
  ["empty links stay", "[](./target.md) and []() text.\n", "text", "!", "[](./target.md) and []() text!.\n"],
  ["an escaped autolink keeps its form", "<foo\\+@bar.example.com> text\n", "text", "!", "<foo\\+@bar.example.com> text!\n"],
  ["inline code", "Run `npm  test` now.\n", "npm", "x", "Run `npmx  test` now.\n"],
  ["text typed right after a code span", "Run `npm test`\nnow.\n", "npm test", "!", "Run `npm test`!\nnow.\n"],
  ["a footnote reference in the paragraph", "A claim[^1] and more.\n\n[^1]: The source.\n", "more", "!", "A claim[^1] and more!.\n\n[^1]: The source.\n"],
  ["strong text typed at its end", "Some **bold** words.\n", "bold", "er", "Some **bolder** words.\n"],
  ["a line of a longer paragraph", "First line,\n  second line,\nthird line.\n", "second", "!", "First line,\n  second! line,\nthird line.\n"],
];

describe("an edit of text changes only its line", () => {
  test.each(typing)("typing: %s", async (_name, text, marker, typed, expected) => {
    const editor = await open(text);
    const view = editor.view();
    view.dispatch(view.state.tr.insertText(typed, after(view.state.doc, marker)));
    expect(editor.markdown()).toBe(expected);
  });

  test.each([
    ["one character", "Para one\nline two is here.\n\nNext.\n", "two", 1, "Para one\nline tw is here.\n\nNext.\n"],
    ["a word across an escape", "Say \\*hi\\* there.\n", "*hi* there", 6, "Say \\*hi\\*.\n"],
    ["inside a list item", "- one\n- two three\n- four\n", "three", 6, "- one\n- two\n- four\n"],
  ])("deleting: %s", async (_name, text, marker, count, expected) => {
    const editor = await open(text);
    const view = editor.view();
    const end = after(view.state.doc, marker);
    view.dispatch(view.state.tr.delete(end - count, end));
    expect(editor.markdown()).toBe(expected);
  });

  test("many keystrokes in a row keep every other line", async () => {
    const text = "* one\n* two\n\n[x]: https://e.com\n\nSee [x] and more\nhere.\n";
    const editor = await open(text);
    const view = editor.view();
    for (const key of "abc*_[") view.dispatch(view.state.tr.insertText(key, after(view.state.doc, "more")));
    expect(editor.markdown()).toBe("* one\n* two\n\n[x]: https://e.com\n\nSee [x] and more[_*cba\nhere.\n");
  });
});
