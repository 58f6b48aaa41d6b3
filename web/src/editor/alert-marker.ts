/**
 * Keeps the marker of a quoted alert (`> [!WARNING]`) as written. The editor's
 * writer escapes its bracket, which turns the alert into a plain quotation
 * wherever alerts are shown.
 */
import type { Nodes, Parents } from "mdast";

const marker = /^\[![A-Za-z]+\]/;

/** Writes, throughout `tree`, the alert marker that opens a quotation as raw text. */
export function keepAlertMarkers(tree: Nodes): void {
  if (!("children" in tree)) return;
  if (tree.type === "blockquote") {
    const first = tree.children[0];
    const text = first?.type === "paragraph" ? first.children[0] : undefined;
    const found = text?.type === "text" ? marker.exec(text.value) : null;
    if (first?.type === "paragraph" && text?.type === "text" && found) {
      const rest = text.value.slice(found[0].length);
      first.children.splice(0, 1, { type: "html", value: found[0] }, ...(rest ? [{ ...text, value: rest }] : []));
    }
  }
  for (const child of (tree as Parents).children) keepAlertMarkers(child as Nodes);
}
