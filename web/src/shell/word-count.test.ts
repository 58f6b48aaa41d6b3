import { describe, expect, test } from "vitest";
import { countWords } from "./word-count";

describe("countWords", () => {
  test.each([
    ["plain words with punctuation", "Hello, world!", 2],
    ["a link counts its text, not its target", "[two words](https://example.com/a/b/c)", 2],
    ["an image alone", "![a picture of things](pic.png)", 0],
    ["letters outside ASCII", "καλημέρα κόσμε 日本語", 0],
    ["an accented word", "café", 1],
    ["fenced code is skipped", "before\n```js\nconst a = 1;\nlet b;\n```\nafter", 2],
    ["inline code is skipped", "run `npm test` now", 2],
    ["heading and quote marks", "## Title here\n> quoted line", 4],
    ["task and list marks", "- [ ] buy milk\n* [x] done\n1. first\n+ plus", 5],
    ["bare addresses", "see https://example.com/x?y=1 and http://a.b", 2],
    ["empty text", "", 0],
    ["only white space and symbols", "  \n\t -- ** ", 0],
    ["hyphenated and numbers", "state-of-the-art 2024", 2],
    ["pieces joined by punctuation count once", "(a)...(b) --x-- ok", 3],
    ["no-break and ideographic spaces separate words", "one\u00a0two\u3000three\u2009four", 4],
    ["a zero-width space does not separate words", "one\u200btwo", 1],
    ["line and paragraph separators separate words", "one\u2028two\u2029three\ufefffour", 4],
  ])("%s", (_name, markdown, count) => {
    expect(countWords(markdown)).toBe(count);
  });

  // Where the marks meet: each rule reads the text the rules before it left, a removed stretch as one space.
  test.each([
    ["Unicode letters beside ASCII ones", "naïve Ångström 東京tower", 3],
    ["CJK text with ASCII inside", "日本語のテキスト with 2 words", 3],
    ["apostrophes and quotes", "don't 'quoted' \u2018curly\u2019 it\u2019s", 4],
    ["Markdown emphasis and escapes", "**bold** _it_ ~~gone~~ \\*star\\* <b>tag</b>", 5],
    ["an unclosed fence leaves its backticks to inline code", "```a b` c", 1],
    ["four backticks close at the next three", "````\ncode\n````x y", 2],
    ["inline code never crosses a line break", "`a\nb` c", 3],
    ["an empty pair of backticks opens the next try", "``a` b", 1],
    ["inline code reaching over a removed fence", "`a ```x``` b` c", 1],
    ["an image's alt text ends at the first bracket", "![a [b](c)](d) e", 2],
    ["an image inside a link's text", "[![img](a)](b) c", 1],
    ["a link over two lines keeps its text", "[one\ntwo](a\nb) three", 3],
    ["a link whose text becomes a list mark", "[1.](x) foo", 1],
    ["a bracket without a target stays", "[x] and [y] (z)", 4],
    ["inline code makes a task box", "- [`c`] buy", 1],
    ["a heading before a list number", "## 1. first", 1],
    ["a quote before a task", "> - [x] done", 1],
    ["a second quote mark stays", "> > 1. item", 2],
    ["a list mark takes the rest of its line", "- 1. item", 2],
    ["a list number's white space runs into the next line", "1.\n2. item", 1],
    ["but not through that line's indent", "1.\n  2. item", 2],
    ["a heading's white space takes a blank line and an indent", "#\n\n    > 1. x", 1],
    ["a list mark after blank lines", "\n\n\n3. item", 1],
    ["a mark that fails over a line break leaves the next line's own mark", "-\n  - [x] y", 1],
    ["a task after CR LF lines", "a\r\n\r\n- [X] b\r\n2. c", 3],
    ["seven hashes are no heading mark", "####### 1. x", 2],
    ["an address takes the rest of its piece", "(see:https://x.y/z), then", 2],
    ["an address needs something after its two slashes", "http:// https:/x", 2],
    ["an address begins after an inline code", "`c`https://x.y z", 1],
    ["text before an address in one piece", "goto:http://x.y", 1],
  ])("%s", (_name, markdown, count) => {
    expect(countWords(markdown)).toBe(count);
  });

  // Small alphabets, so that the marks of each kind meet each other often.
  test.each([
    ["line marks", ["#", "## ", ">", "> ", "-", "- ", "* ", "+", "1.", "12. ", "[ ]", "[x]", "[X]", " ", "   ", "\t", "\n", "\r\n", "\r", "\u2028", "x"]],
    ["code, images and links", ["`", "``", "```", "[", "]", "(", ")", "![", "](", "\n", "\r", " ", "x", "1. ", "# "]],
    ["addresses and letters", ["http", "s", "://", ":", "/", "x", "`", "[", "](", ")", " ", "\u00a0", "\u200b", "é", "日本", "'s", ".", "!", "\n"]],
  ])("gives what the rewrites give for texts made of %s", (_name, pieces) => {
    let seed = 12345;
    const random = (below: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % below;
    };
    for (let round = 0; round < 10000; round++) {
      let text = "";
      const length = random(16);
      for (let i = 0; i < length; i++) text += pieces[random(pieces.length)];
      expect([text, countWords(text)]).toEqual([text, rewrittenCount(text)]);
    }
  });

  test("gives what the rewrites give for a megabyte of real documents", () => {
    const documents = Object.values(
      import.meta.glob<string>("../../tests/corpus/**/*.md", { query: "?raw", import: "default", eager: true }),
    );
    expect(documents.length).toBeGreaterThan(50);
    for (const document of documents) {
      const crlf = document.replace(/\r?\n/g, "\r\n");
      expect([countWords(document), countWords(crlf)]).toEqual([rewrittenCount(document), rewrittenCount(crlf)]);
    }
    let text = "";
    for (let i = 0; text.length < 1024 * 1024; i++) text += `${documents[i % documents.length]}\n\n`;
    expect(countWords(text)).toBe(rewrittenCount(text));
  }, 30000);

  // Texts where a search that starts over at every opener would go over the rest of the text each time.
  test.each([
    ["image openers without a close", "![a ".repeat(100000), 100000],
    ["link openers without a target", "[a] ".repeat(100000), 100000],
    ["backticks on one long line", "`".repeat(200000) + " a", 1],
    ["blank lines without a mark", "\n".repeat(200000) + "a", 1],
    ["list marks without white space after", "\n-".repeat(100000) + " a", 1],
  ])("counts %s in one go", (_name, markdown, count) => {
    expect(countWords(markdown)).toBe(count);
  });
});

// The definition the count keeps: each rewrite over the whole text, in order, then the pieces.
function rewrittenCount(markdown: string): number {
  const rewrites: ReadonlyArray<[RegExp, string]> = [
    [/```[\s\S]*?```/g, " "],
    [/`[^`\r\n]+`/g, " "],
    [/!\[[^\]]*\]\([^)]*\)/g, " "],
    [/\[([^\]]*)\]\([^)]*\)/g, " $1 "],
    [/^ {0,3}#{1,6}\s+/gm, " "],
    [/^ {0,3}>\s?/gm, " "],
    [/^\s*[-*+]\s+\[[ xX]\]\s+/gm, " "],
    [/^\s*(?:[-*+]|\d+\.)\s+/gm, " "],
    [/https?:\/\/\S+/g, " "],
  ];
  const plain = rewrites.reduce((text, [pattern, replacement]) => text.replace(pattern, replacement), markdown);
  return plain
    .split(/\s+/)
    .map((piece) => piece.replace(/^[^A-Za-z0-9]+|[^A-Za-z0-9]+$/g, ""))
    .filter((piece) => piece !== "").length;
}
