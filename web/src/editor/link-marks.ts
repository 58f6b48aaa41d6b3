/**
 * Joins a link the editor's writer split around an inner mark. The writer opens
 * marks in a fixed order, so `[*pie*.padAngle](#x)` comes out as
 * `*[pie](#x)*[.padAngle](#x)`: two links, and a different page. Neighbouring
 * pieces that are the same link, bare or wrapped in marks, become one link again.
 */
import type { Link, Nodes, Parents, PhrasingContent } from "mdast";

const wrappers = new Set(["emphasis", "strong", "delete"]);

/** The link a piece stands for: a link itself, or marks around exactly one such piece. */
function linkOf(node: Nodes): Link | null {
  if (node.type === "link") return node;
  if (wrappers.has(node.type) && "children" in node && node.children.length === 1) return linkOf(node.children[0] as Nodes);
  return null;
}

const sameLink = (a: Link, b: Link) => a.url === b.url && (a.title ?? null) === (b.title ?? null);

/** The piece with its link taken out: the link's content inside the same marks. */
function withoutLink(node: PhrasingContent): PhrasingContent[] {
  if (node.type === "link") return node.children;
  const wrapper = node as PhrasingContent & { children: PhrasingContent[] };
  return [{ ...wrapper, children: withoutLink(wrapper.children[0]) } as PhrasingContent];
}

/** Joins, throughout `tree`, runs of neighbouring pieces that are the same link. */
export function joinSplitLinks(tree: Nodes): void {
  if (!("children" in tree)) return;
  const parent = tree as Parents;
  const children = parent.children as Nodes[];
  const joined: Nodes[] = [];
  for (let i = 0; i < children.length; ) {
    const link = linkOf(children[i]);
    let j = i + 1;
    while (link && j < children.length) {
      const next = linkOf(children[j]);
      if (!next || !sameLink(link, next)) break;
      j++;
    }
    if (link && j - i > 1) {
      const pieces = children.slice(i, j) as PhrasingContent[];
      joined.push({ ...link, children: pieces.flatMap(withoutLink) });
    } else {
      joined.push(...children.slice(i, j));
    }
    i = j;
  }
  parent.children = joined as typeof parent.children;
  for (const child of joined) joinSplitLinks(child);
}
