import { describe, expect, test } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { parserCtx } from "@milkdown/kit/core";
import { editorPerTest, positionAfter as after } from "./opened-editor";
import { sameBlock, spliceWords, textEditBetween } from "./text-splice";
import { parseMarkdown } from "./blank-lines";
import { layoutSource } from "./source-layout";

const openEditor = editorPerTest();

async function open(text: string) {
  return (await openEditor(text)).editor;
}

const crlf = (text: string) => text.replace(/\n/g, "\r\n");

// Each: the stored text, the text typed after a marker, and the stored text expected after it.
// Every other line stays as it was, whatever the editor would write for it.
const typing: Array<[string, string, string, string, string]> = [
  ["reference links and images elsewhere in the paragraph", "[![Build][build-badge]][build] and [docs][].\nSecond line here.\n\n[build-badge]: https://e.com/b.svg\n[build]: https://e.com/ci\n[docs]: ./docs.md\n", "here", "!", "[![Build][build-badge]][build] and [docs][].\nSecond line here!.\n\n[build-badge]: https://e.com/b.svg\n[build]: https://e.com/ci\n[docs]: ./docs.md\n"],
  ["typing inside a reference link's text", "See [the guide][g] now.\n\n[g]: https://e.com/g\n", "the guide", "s", "See [the guides][g] now.\n\n[g]: https://e.com/g\n"],
  ["typing inside a link named by its text", "See [the guide] now.\n\n[the guide]: https://e.com/g\n", "the guide", "s", "See [the guides][the guide] now.\n\n[the guide]: https://e.com/g\n"],
  ["typing inside a link named by marked text", "[*foo* bar][]\n\n[*foo* bar]: /url \"title\"\n", "foo bar", "Z", "[*foo* barZ][*foo* bar]\n\n[*foo* bar]: /url \"title\"\n"],
  ["a heading with its paragraph right under it", "# Installation\nRun the thing.\n", "thing", "s", "# Installation\nRun the things.\n"],
  ["a setext heading inside a list item", "- # Foo\n- Bar\n  ---\n  baz\n", "Bar", "!", "- # Foo\n- Bar!\n  ---\n  baz\n"],
  ["a heading inside a quotation", "> # Title [x]\n> text\n\n[x]: ./x\n", "Title", "s", "> # Titles [x]\n> text\n\n[x]: ./x\n"],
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

  test.each(["www.e.com", "https://e.com/a?b=1", "me@e.org"])("an address typed key by key changes only its line: %s", async (address) => {
    const text = "First [x] line,\nsecond line.\nThird \\& line.\n\n[x]: ./x\n";
    const editor = await open(text);
    const view = editor.view();
    let at = after(view.state.doc, "second ");
    // The text is handed over after every key, as the window does.
    for (const key of `${address} `) {
      view.dispatch(view.state.tr.insertText(key, at++));
      editor.markdown();
    }
    expect(editor.markdown()).toBe(text.replace("second ", `second ${address} `));
  });

  test("text typed right after a bare address does not join its link", async () => {
    const editor = await open("Files from https://e.com/x.\n");
    const view = editor.view();
    view.dispatch(view.state.tr.insertText("Z", view.state.doc.child(0).nodeSize - 1));
    expect(editor.markdown()).not.toBe("Files from https://e.com/x.Z\n");
    expect(editor.markdown()).toContain(".Z");
  });

  test("many keystrokes in a row keep every other line", async () => {
    const text = "* one\n* two\n\n[x]: https://e.com\n\nSee [x] and more\nhere.\n";
    const editor = await open(text);
    const view = editor.view();
    for (const key of "abc*_[") view.dispatch(view.state.tr.insertText(key, after(view.state.doc, "more")));
    expect(editor.markdown()).toBe("* one\n* two\n\n[x]: https://e.com\n\nSee [x] and more[_*cba\nhere.\n");
  });
});

/** Every position after a character of text in `doc`, at the end of a run of text too when `ends`. */
test("the typed-word path refuses a parse that does not show the block's text, whose offsets point elsewhere", async () => {
  const editor = await open("See [foo] here.\n\n[foo]: https://e.com/foo\n");
  const view = editor.view();
  const before = view.state.doc.child(0);
  view.dispatch(view.state.tr.insertText("X", after(view.state.doc, "See foo he")));
  const edit = textEditBetween(before, view.state.doc.child(0))!;
  // Read without its definition the link is text, two characters longer than the link shows.
  expect(spliceWords("See [foo] here.", parseMarkdown("See [foo] here."), edit, false, before)).toBeNull();
  expect(spliceWords("See foo here.", parseMarkdown("See foo here."), edit, false, before)).toBe("See foo heXre.");
});

function textPositions(doc: ProseNode, ends: boolean): number[] {
  const positions: number[] = [];
  doc.descendants((node, pos) => {
    if (node.isText) for (let k = 1; k < node.text!.length + (ends ? 1 : 0); k++) positions.push(pos + k);
    return true;
  });
  return positions;
}

/** Whether two documents show the same blocks, apart from the empty paragraph the editor keeps at the end. */
function sameBlocks(a: ProseNode, b: ProseNode): boolean {
  const blocks = (doc: ProseNode) => {
    const children: ProseNode[] = [];
    doc.forEach((child) => children.push(child));
    if (children.at(-1)?.type.name === "paragraph" && children.at(-1)!.content.size === 0) children.pop();
    return children;
  };
  const [left, right] = [blocks(a), blocks(b)];
  return left.length === right.length && left.every((block, k) => sameBlock(block, right[k]));
}

// Words and spaces typed or deleted anywhere read back as the editor shows them, also next
// to what words can turn into markup or out of it: autolinks, references, entities, HTML,
// hard breaks, code padding, intraword underscores, list markers.
describe("words typed or deleted anywhere read back as shown", () => {
  /** Checks that the editor's stored text, read again, shows what the editor shows. */
  const readsBackAsShown = (editor: Awaited<ReturnType<typeof open>>) => {
    const parse = editor.crepe.editor.action((ctx) => ctx.get(parserCtx));
    return (what: string) => {
      const written = editor.markdown();
      expect(sameBlocks(parse(layoutSource(written).layout.editorText), editor.view().state.doc), `${what}: ${JSON.stringify(written)}`).toBe(true);
    };
  };

  // Each: the stored text, a marker, the text typed after it, how many characters before its end are deleted first.
  test.each([
    ["inside a bare address", "Go to http://xy.org now\n", "http://x", "w", 0],
    ["inside a bare mail address", "Mail ab@cd.co now\n", "ab@c", "w", 0],
    ["completing a character reference", "A &frac2; B\n", "&frac", "1", 0],
    ["a paragraph left reading as a definition", "[a]: x y\n", "x y", "", 2],
  ])("%s", async (_name, text, marker, typed, deleted) => {
    const editor = await open(text);
    const view = editor.view();
    const end = after(view.state.doc, marker);
    view.dispatch(view.state.tr.insertText(typed, end - deleted, end));
    readsBackAsShown(editor)(`${JSON.stringify(typed)} put after ${marker}`);
  });

  test.each([
    ["autolinks", "See wwwexample.com, http://xy.org and ab@cd.co for it\n"],
    ["references", "Read [fo] and [foo] and [^a] now\n\n[foo]: https://e.com\n\n[^a]: Note.\n"],
    ["entities and HTML", "A &frac2; B &am C <spn a 1b> D\n"],
    ["hard breaks and code padding", "One two  \nthree ` a ` and `  ` end\n"],
    ["emphasis and underscores", "snake_case_name and *em* and __x__y end\n"],
    ["a heading, a list and a table", "# Title #\n\n- one 1\n  10 two\n\n| a b | c |\n|---|---|\n| d e | f g |\n"],
    ["line ends and lines that read as markers", "[a]: x y\n\nOne k\n0k1. two\n2k. three \\\nfour\n"],
  ])("%s", async (_name, text) => {
    const editor = await open(text);
    const view = editor.view();
    const check = readsBackAsShown(editor);
    // The positions move with every edit, so the next one is found in the document as it is.
    // A space typed at the end of a line or a mark is one the stored text cannot hold as typed.
    const at = (k: number, ends = true) => textPositions(view.state.doc, ends)[k];
    for (const key of ["k", " ", "1"]) {
      for (let k = 0; at(k, key !== " ") !== undefined; k += 3) {
        const pos = at(k, key !== " ");
        view.dispatch(view.state.tr.insertText(key, pos));
        check(`${JSON.stringify(key)} typed at ${pos}`);
      }
    }
    for (let k = 0; at(k) !== undefined; k += 3) {
      const pos = at(k);
      view.dispatch(view.state.tr.delete(pos, pos + 1));
      check(`deleted at ${pos}`);
    }
  }, 30_000);
});
