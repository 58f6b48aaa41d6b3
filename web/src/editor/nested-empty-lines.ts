/**
 * An empty paragraph is written as a `<br />` line so that blank lines between
 * top-level blocks survive the formatted view. Inside a list item, a quotation
 * or a table cell there is no such blank line to keep: there the line would be
 * markup the user never typed (`- <br />` for an empty item), so it is left out.
 */
import type { Nodes, Root } from "mdast";

const isEmptyLine = (node: Nodes) => node.type === "html" && /^<br\s*\/?\s*>$/i.test(node.value);
const isEmptyParagraph = (node: Nodes) => node.type === "paragraph" && node.children.length === 1 && isEmptyLine(node.children[0]);

function dropIn(node: Nodes): void {
  if (!("children" in node)) return;
  const children = node.children as Nodes[];
  const kept = children.filter((child) => !isEmptyParagraph(child) && !(node.type === "tableCell" && isEmptyLine(child)));
  if (kept.length !== children.length) (node as { children: Nodes[] }).children = kept;
  for (const child of kept) dropIn(child);
}

/** Leaves out, below the top level of `tree`, the `<br />` the editor writes for an empty paragraph. */
export function dropNestedEmptyLines(tree: Root): void {
  for (const child of tree.children) dropIn(child);
}
