/**
 * Serialises a document block by block and remembers each block's Markdown by
 * node identity. ProseMirror shares unchanged nodes between document versions,
 * so after an edit only the changed top-level blocks are written again.
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

interface Entry {
  nodes: readonly ProseNode[];
  text: string;
}

// A list's marker depends on the list before it, so neighbouring lists are written together.
const neighbourDependent = new Set(["bullet_list", "ordered_list"]);

// A paragraph written after each chunk: stringify ends its output with one line
// ending, which would hide a chunk that itself ends with one.
const sentinelText = "x";
const sentinelTail = `\n\n${sentinelText}\n`;

/** Returns a function with the same output as `serialize` on whole documents that reuses the Markdown of unchanged blocks. */
export function createBlockSerializer(serialize: (doc: ProseNode) => string): (doc: ProseNode) => string {
  let cache = new WeakMap<ProseNode, Entry>();
  let sentinel: ProseNode | null = null;

  const writeChunk = (doc: ProseNode, nodes: ProseNode[]): string => {
    const paragraph = doc.type.schema.nodes.paragraph;
    sentinel ??= paragraph.create(null, doc.type.schema.text(sentinelText));
    const text = serialize(doc.type.create(doc.attrs, [...nodes, sentinel]));
    if (!text.endsWith(sentinelTail)) throw new Error("Unexpected serialisation of a block.");
    return text.slice(0, -sentinelTail.length);
  };

  const byBlocks = (doc: ProseNode): string => {
    const children: ProseNode[] = [];
    doc.forEach((child) => children.push(child));
    // The document writer leaves out one empty paragraph at the very end.
    const last = children.at(-1);
    if (last && last.type.name === "paragraph" && last.content.size === 0) children.pop();
    const parts: string[] = [];
    const next = new WeakMap<ProseNode, Entry>();
    for (let i = 0; i < children.length; ) {
      let j = i + 1;
      if (neighbourDependent.has(children[i].type.name)) {
        while (j < children.length && neighbourDependent.has(children[j].type.name)) j++;
      }
      const nodes = children.slice(i, j);
      let entry = cache.get(nodes[0]);
      if (!entry || entry.nodes.length !== nodes.length || entry.nodes.some((node, k) => node !== nodes[k])) {
        entry = { nodes, text: writeChunk(doc, nodes) };
      }
      next.set(nodes[0], entry);
      parts.push(entry.text);
      i = j;
    }
    // Only the blocks of the latest document are kept, so the memo never outgrows it.
    cache = next;
    const joined = parts.join("\n\n");
    return joined === "" || /[\r\n]$/.test(joined) ? joined : joined + "\n";
  };

  return (doc) => {
    if (doc.childCount === 0 || !doc.type.schema.nodes.paragraph) return serialize(doc);
    try {
      return byBlocks(doc);
    } catch {
      cache = new WeakMap();
      return serialize(doc);
    }
  };
}
