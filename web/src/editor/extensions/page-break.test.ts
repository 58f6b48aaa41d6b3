import { describe, expect, test } from "vitest";
import { Schema } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection } from "@milkdown/kit/prose/state";
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import { isPageBreakMarker, makePageBreakInputRule, pageBreakTransform } from "./page-break";

const parse = (text: string) => unified().use(remarkParse).use(remarkGfm).parse(text);
const kinds = (text: string) => {
  const tree = parse(text);
  pageBreakTransform(tree as never);
  return tree.children.map((node) => node.type);
};

describe("page-break markers in a parsed tree", () => {
  test.each([
    ["plain marker between paragraphs", "A\n\n\\pagebreak\n\nB", ["paragraph", "pageBreak", "paragraph"]],
    ["marker with spaces around", "A\n\n   \\pagebreak  \n\nB", ["paragraph", "pageBreak", "paragraph"]],
    ["comment marker in mixed case", "A\n\n<!-- PageBreak -->\n\nB", ["paragraph", "pageBreak", "paragraph"]],
    ["comment without spaces", "<!--pagebreak-->", ["pageBreak"]],
    ["marker followed by text stays text", "\\pagebreak now", ["paragraph"]],
    ["marker inside a list stays", "- \\pagebreak", ["list"]],
    ["marker inside a quotation stays", "> \\pagebreak", ["blockquote"]],
    ["other comments stay", "<!-- page break -->", ["html"]],
  ])("%s", (_name, text, expected) => {
    expect(kinds(text)).toEqual(expected);
  });

  test.each([
    ["\\pagebreak", true],
    ["  \\pagebreak\t", true],
    ["<!--  PAGEBREAK  -->", true],
    ["\\pagebreaks", false],
    ["<!-- pagebreak --> x", false],
    ["/pagebreak", false],
  ])("isPageBreakMarker(%j) is %s", (text, expected) => {
    expect(isPageBreakMarker(text)).toBe(expected);
  });
});

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] },
    blockquote: { group: "block", content: "block+", toDOM: () => ["blockquote", 0] },
    code_block: { group: "block", content: "text*", code: true, toDOM: () => ["pre", 0] },
    page_break: { group: "block", atom: true, toDOM: () => ["div"] },
    text: {},
  },
});
const p = (text = "") => schema.nodes.paragraph.create(null, text ? schema.text(text) : null);

/** Types `text` at the cursor through the input rule; returns the new state, or null when the rule did not act. */
function typeThrough(state: EditorState, typed: string): EditorState | null {
  const rule = makePageBreakInputRule(schema.nodes.page_break);
  const { $from } = state.selection;
  const before = $from.parent.textBetween(0, $from.parentOffset) + typed;
  const match = (rule as unknown as { match: RegExp }).match.exec(before);
  if (!match) return null;
  const handler = (rule as unknown as { handler: (s: EditorState, m: RegExpMatchArray, a: number, b: number) => unknown }).handler;
  const tr = handler(state, match, $from.pos - (match[0].length - typed.length), $from.pos) as ReturnType<EditorState["tr"]["insertText"]> | null;
  return tr ? state.apply(tr) : null;
}

function stateWithCursor(doc: ReturnType<typeof schema.node>, pos: number) {
  return EditorState.create({ doc, selection: TextSelection.create(doc, pos) });
}

describe("typing \\pagebreak", () => {
  test("in a top-level paragraph makes a break and an empty paragraph holding the cursor", () => {
    const doc = schema.node("doc", null, [p("A"), p("\\pagebrea")]);
    const next = typeThrough(stateWithCursor(doc, 3 + 1 + 9), "k")!;
    expect(next.doc.toJSON().content.map((n: { type: string }) => n.type)).toEqual(["paragraph", "page_break", "paragraph"]);
    expect(next.doc.lastChild!.content.size).toBe(0);
    expect(next.selection.empty).toBe(true);
    expect(next.selection.$from.parent).toBe(next.doc.lastChild);
  });

  test("text after the cursor stays as a paragraph after the break", () => {
    const doc = schema.node("doc", null, [p("\\pagebreatail")]);
    const next = typeThrough(stateWithCursor(doc, 1 + 9), "k")!;
    expect(next.doc.childCount).toBe(2);
    expect(next.doc.child(1).textContent).toBe("tail");
    expect(next.selection.from).toBe(next.doc.child(0).nodeSize + 1);
  });

  test("inside a quotation it stays text", () => {
    const doc = schema.node("doc", null, [schema.nodes.blockquote.create(null, p("\\pagebrea"))]);
    expect(typeThrough(stateWithCursor(doc, 2 + 9), "k")).toBeNull();
  });
});
