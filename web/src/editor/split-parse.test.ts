// @vitest-environment node
/// <reference types="node" />
import { readFileSync, readdirSync } from "node:fs";
import { describe, expect, test } from "vitest";
import type { Root } from "mdast";
import { parseMarkdown } from "./blank-lines";
import { cutPieces, parsePieces, parseSplit, piecesAt, safeStarts } from "./split-parse";
// @ts-expect-error The bench's document makers are plain JavaScript.
import { mixedMarkdown, readmeMarkdown } from "../../../bench/editor/documents.mjs";

const corpus = new URL("../../tests/corpus/", import.meta.url);
const files = (folder: string) =>
  readdirSync(new URL(folder, corpus))
    .filter((name) => name.endsWith(".md"))
    .sort()
    .map((name) => [name, readFileSync(new URL(`${folder}/${name}`, corpus), "utf8").replace(/\r\n/g, "\n")] as const);
const examples = (JSON.parse(readFileSync(new URL("examples.json", corpus), "utf8")) as { markdown: string }[]).map(
  (example) => example.markdown,
);
const web = new URL("../../", import.meta.url);
/** A fixed sample of the installed packages' READMEs: every fifth, sorted by path, at most 60. */
const packageReadmes = (): (readonly [string, string])[] => {
  const found: string[] = [];
  const visit = (folder: string, depth: number) => {
    for (const entry of readdirSync(new URL(folder, web), { withFileTypes: true })) {
      if (entry.isDirectory() && depth > 0 && !entry.name.startsWith(".")) visit(`${folder}${entry.name}/`, depth - 1);
      else if (entry.isFile() && /^readme\.md$/i.test(entry.name)) found.push(`${folder}${entry.name}`);
    }
  };
  visit("node_modules/", 2);
  return found
    .sort()
    .filter((_, i) => i % 5 === 0)
    .slice(0, 60)
    .map((path) => [path, readFileSync(new URL(path, web), "utf8").replace(/\r\n/g, "\n")] as const);
};

/** Lines a cutter that knew only about blank lines and letters would start a piece at. */
function naiveStarts(text: string): number[] {
  const starts: number[] = [];
  for (const match of text.matchAll(/\n[ \t]*\n(?=[A-Za-z])/g)) starts.push(match.index + match[0].length);
  return starts;
}

const joinedAt = (text: string, cuts: number[]): Promise<Root | null> => parsePieces(text, piecesAt(text, cuts), parseMarkdown);

describe("a split parse gives the whole parse's tree", () => {
  const texts: (readonly [string, string])[] = [
    ...files("own"),
    ...files("npm"),
    ...packageReadmes(),
    // Examples one after another: an example's unclosed block runs on into the next ones.
    ["the examples, blank line apart", examples.join("\n\n")],
    ["the examples, each after a paragraph", examples.map((example) => `Example\n\n${example}`).join("\n\n")],
    ["a 300 KB document of READMEs", readmeMarkdown(300 * 1024)],
    ["a 200 KB mixed document", mixedMarkdown(200 * 1024)],
  ];

  test("cut at every place it may be cut", async () => {
    const differing: string[] = [];
    let cut = 0;
    for (const [name, text] of texts) {
      const starts = safeStarts(text);
      if (starts.length > 0) cut++;
      const joined = await joinedAt(text, starts);
      // Falling back to the whole parse is always right; a joined tree must be the same.
      if (joined && JSON.stringify(joined) !== JSON.stringify(parseMarkdown(text))) differing.push(name);
    }
    expect(differing).toEqual([]);
    expect(cut).toBeGreaterThan(texts.length * 0.8);
  }, 240_000);

  test("cut in four where the pieces come out about equal", async () => {
    for (const [name, text] of texts.filter(([, text]) => text.length > 20_000)) {
      expect(await parseSplit(text, 4, parseMarkdown), name).toEqual(parseMarkdown(text));
    }
  }, 240_000);

  test("a cut past the scan's checks is either refused or right", async () => {
    const differing: string[] = [];
    // All such places at once: each piece is checked against its neighbour's end.
    for (const [name, text] of texts) {
      const joined = await joinedAt(text, naiveStarts(text));
      if (joined && JSON.stringify(joined) !== JSON.stringify(parseMarkdown(text))) differing.push(name);
    }
    expect(differing).toEqual([]);
  }, 240_000);
});

// "|" marks the line a piece would start at when the text is cut there. "cut": the scan
// offers it and the pieces join right; "kept": the scan does not offer it; "refused": nor
// would the pieces be joined if cut there; "caught": the scan offers it, the join refuses it.
describe.each<[string, string, "cut" | "kept" | "refused" | "caught"]>([
  ["a closed fence", "```\ncode\n\n```\n\n|Text\n", "cut"],
  ["an unclosed fence", "```js\ncode\n\n|Text\n", "refused"],
  ["an unclosed tilde fence holding a shorter one", "~~~~\n~~~\n\n|Text\n", "refused"],
  ["a backtick line with a backtick in its info (not a fence)", "```a`b\n\n|Text\n", "cut"],
  ["an unclosed math block", "$$\nx^2\n\n|Text\n", "refused"],
  ["a closed math block", "$$\nx^2\n$$\n\n|Text\n", "cut"],
  ["an open comment", "<!-- note\n\n|Text\n", "refused"],
  ["a comment closed on its line", "<!-- note -->\n\n|Text\n", "cut"],
  ["an open script", "<script>\nlet a;\n\n|Text\n", "refused"],
  ["an open pre", "<pre class=x>\n\n|Text\n", "refused"],
  ["an open style", "<style>\n\n|Text\n", "refused"],
  ["an open processing instruction", "<?php\n\n|Text\n", "refused"],
  ["an open declaration", "<!DOCTYPE\n\n|Text\n", "refused"],
  ["an open CDATA section", "<![CDATA[\n\n|Text\n", "refused"],
  ["an HTML block a blank line ends", "<div>\n\n|Text\n", "cut"],
  ["a list ended by a paragraph", "- a\n- b\n\n|Text\n", "cut"],
  ["a loose list item going on", "- a\n\n|  Text\n", "kept"],
  ["a list going on with an item", "- a\n\n|- b\n", "kept"],
  ["an ordered list going on", "1. a\n\n|2. b\n", "kept"],
  ["a quote", "> a\n\n|Text\n", "cut"],
  ["a quote going on", "> a\n\n|> b\n", "kept"],
  ["a footnote going on", "[^1]: a\n\n|    Text\n", "kept"],
  ["a footnote ended", "Call[^1].\n\n[^1]: a\n\n|Text\n", "cut"],
  ["a setext heading after the cut", "Text\n\n|Head\n====\n", "cut"],
  ["a table after the cut", "Text\n\n|a | b\n--|--\nc | d\n", "cut"],
  ["indented code ended", "    code\n\n|Text\n", "cut"],
  // The scan takes the item's fence for one at the top, and the real one after for its end.
  ["a fence after a fence left open in a list item", "- a\n  ```\n  b\n\nText\n\n```\nc\n\n|Tail\n", "caught"],
])("%s", (_name, marked, kind) => {
  const at = marked.indexOf("|");
  const text = marked.slice(0, at) + marked.slice(at + 1);
  test(`is ${kind}, and a split parse is right`, async () => {
    expect(safeStarts(text).includes(at)).toBe(kind === "cut" || kind === "caught");
    if (kind === "cut") expect(await joinedAt(text, [at])).toEqual(parseMarkdown(text));
    if (kind === "refused" || kind === "caught") expect(await joinedAt(text, [at])).toBeNull();
    expect(await parseSplit(text, 4, parseMarkdown)).toEqual(parseMarkdown(text));
  });
});

describe("definitions reach across pieces", () => {
  test.each([
    ["a reference before its definition", "See [the site].\n\n|Text\n\n[The  Site]: https://example.com\n"],
    ["a reference after its definition", "[site]: https://example.com\n\n|Text [site] and [Site][] and [x][SITE].\n"],
    ["a definition in a quote", "> [site]: /u\n\n|Text [site].\n"],
    ["a footnote defined later", "Call[^n].\n\n|Text\n\n[^n]: Note.\n"],
    ["a footnote called later", "[^n]: Note.\n\n|Text[^n] and [^m].\n"],
    ["a label defined twice", "[a]: /one\n\n|Text [a].\n\n[A]: /two\n"],
    ["an undefined label", "[a]: /one\n\n|Text [b] and [^a].\n"],
    ["a reference across a line break", "[foo bar]: /u\n\n|Text [foo\nbar].\n"],
    // Text that looks like a definition but is not one defines nothing in either piece.
    ["a definition's look in code", "```\n[site]: /u\n[^n]: note\n```\n\n|Text [site] and [^n].\n"],
    ["a definition's look within a paragraph", "Text\n[site]: /u\n\n|Text [site].\n"],
    ["a definition's look after the cut", "Text [site].\n\n|Text `[site]: /u`\n"],
  ])("%s", async (_name, marked) => {
    const at = marked.indexOf("|");
    const text = marked.slice(0, at) + marked.slice(at + 1);
    expect(safeStarts(text)).toContain(at);
    expect(await joinedAt(text, [at])).toEqual(parseMarkdown(text));
  });
});

test("pieces start at safe places, about equal, and count the lines before them", () => {
  const text = Array.from({ length: 40 }, (_, i) => `Paragraph ${i}\nline\n`).join("\n");
  const pieces = cutPieces(text, 4);
  expect(pieces).toHaveLength(4);
  expect(pieces[0].from).toBe(0);
  expect(pieces[3].to).toBe(text.length);
  for (let i = 1; i < 4; i++) {
    expect(pieces[i].from).toBe(pieces[i - 1].to);
    expect(safeStarts(text)).toContain(pieces[i].from);
    expect(Math.abs(pieces[i].from - (text.length * i) / 4)).toBeLessThan(30);
    expect(pieces[i].lines).toBe(text.slice(0, pieces[i].from).split("\n").length - 1);
  }
  expect(cutPieces("```\nopen\n\nText\n\nMore\n", 4)).toHaveLength(1);
});
