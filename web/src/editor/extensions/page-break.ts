/**
 * Page breaks: a "\pagebreak" line in the Markdown shown as a labelled dashed
 * rule in the formatted editor, with an input rule and an insert command.
 */
import { $command, $inputRule, $node, $remark } from "@milkdown/kit/utils";
import { InputRule } from "@milkdown/kit/prose/inputrules";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { NodeType } from "@milkdown/kit/prose/model";
import { insertBlockWithParagraph } from "./insert-block";

/** The form every page break is written in. */
export const pageBreakMarker = "\\pagebreak";

const commentMarker = /^<!--\s*pagebreak\s*-->$/i;

/** True for "\pagebreak" (trimmed) or an HTML comment holding only the word pagebreak, in any case. */
export function isPageBreakMarker(text: string): boolean {
  const trimmed = text.trim();
  return trimmed === pageBreakMarker || commentMarker.test(trimmed);
}

interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
}

function isMarkerBlock(node: MdNode): boolean {
  if (node.type === "html") return typeof node.value === "string" && isPageBreakMarker(node.value);
  if (node.type !== "paragraph" || node.children?.length !== 1) return false;
  const only = node.children[0];
  return (only.type === "text" || only.type === "html") && typeof only.value === "string" && isPageBreakMarker(only.value);
}

/** Replaces top-level marker blocks of a Markdown tree with "pageBreak" nodes; markers anywhere else stay text. */
export function pageBreakTransform(tree: MdNode): void {
  if (!tree.children) return;
  tree.children = tree.children.map((child) => (isMarkerBlock(child) ? { type: "pageBreak" } : child));
}

/** Markdown plugin "remark-page-break". */
export const remarkPageBreak = $remark("remark-page-break", () => () => (tree: unknown) => {
  pageBreakTransform(tree as MdNode);
});

/** The `page_break` node: a block-level, atomic, selectable break without attributes. */
export const pageBreakNode = $node("page_break", () => ({
  group: "block",
  atom: true,
  selectable: true,
  draggable: false,
  parseDOM: [{ tag: "div[data-page-break]" }],
  toDOM: () => ["div", { class: "page-break", "data-page-break": "true" }, "Page break"],
  parseMarkdown: {
    match: (node) => node.type === "pageBreak",
    runner: (state, _node, type) => {
      state.addNode(type);
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === "page_break",
    runner: (state) => {
      state.addNode("html", undefined, pageBreakMarker);
    },
  },
}));

/** Builds the input rule that turns a typed "\pagebreak" at the start of a top-level paragraph into a break. */
export function makePageBreakInputRule(breakType: NodeType): InputRule {
  return new InputRule(/^\\pagebreak$/, (state, _match, _start, end) => {
    const $end = state.doc.resolve(end);
    const paragraph = $end.parent;
    if ($end.depth !== 1 || paragraph.type.name !== "paragraph") return null;
    const from = $end.before();
    // The last typed character is not in the document yet; what follows the cursor keeps its own paragraph.
    const rest = paragraph.type.create(paragraph.attrs, paragraph.content.cut($end.parentOffset), paragraph.marks);
    const pageBreak = breakType.create();
    const tr = state.tr.replaceWith(from, $end.after(), [pageBreak, rest]);
    tr.setSelection(TextSelection.create(tr.doc, from + pageBreak.nodeSize + 1));
    return tr;
  });
}

/** `pageBreakInputRule`: the input rule for typing a marker. */
export const pageBreakInputRule = $inputRule((ctx) => makePageBreakInputRule(pageBreakNode.type(ctx)));

/** `InsertPageBreak`: puts a page break at the selection followed by an empty paragraph. */
export const insertPageBreakCommand = $command("InsertPageBreak", (ctx) => () =>
  insertBlockWithParagraph(() => pageBreakNode.type(ctx).create()),
);

/** Everything the editor registers for page breaks, in registration order. */
export const pageBreakExtension = [remarkPageBreak, pageBreakNode, pageBreakInputRule, insertPageBreakCommand].flat();
