/**
 * Serialises top-level blocks and remembers each block's Markdown by node
 * identity. ProseMirror shares unchanged nodes between document versions, so
 * after an edit only the changed top-level blocks are written again.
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

/** Writes runs of top-level blocks in the editor's own Markdown, reusing the text of blocks written before. */
export interface BlockWriter {
  /** The Markdown of `nodes` (top-level blocks of `doc`), one blank line apart, without a final line ending. */
  write(doc: ProseNode, nodes: readonly ProseNode[]): string;
  /** Forgets the blocks not written since the last sweep, so the memo never outgrows the document. */
  sweep(): void;
}

/**
 * Makes a block writer over `serialize`, the editor's whole-document serialiser; `mend`
 * gets each newly written run of blocks with its nodes and gives the text to use.
 */
export function createBlockWriter(
  serialize: (doc: ProseNode) => string,
  mend: (text: string, nodes: readonly ProseNode[]) => string = (text) => text,
): BlockWriter {
  let cache = new WeakMap<ProseNode, Entry>();
  let next = new WeakMap<ProseNode, Entry>();
  let sentinel: ProseNode | null = null;

  const writeChunk = (doc: ProseNode, nodes: readonly ProseNode[]): string => {
    const paragraph = doc.type.schema.nodes.paragraph;
    sentinel ??= paragraph.create(null, doc.type.schema.text(sentinelText));
    const text = serialize(doc.type.create(doc.attrs, [...nodes, sentinel]));
    if (!text.endsWith(sentinelTail)) throw new Error("Unexpected serialisation of a block.");
    return text.slice(0, -sentinelTail.length);
  };

  return {
    write(doc, nodes) {
      const parts: string[] = [];
      for (let i = 0; i < nodes.length; ) {
        let j = i + 1;
        if (neighbourDependent.has(nodes[i].type.name)) {
          while (j < nodes.length && neighbourDependent.has(nodes[j].type.name)) j++;
        }
        const chunk = nodes.slice(i, j);
        let entry = next.get(chunk[0]) ?? cache.get(chunk[0]);
        if (!entry || entry.nodes.length !== chunk.length || entry.nodes.some((node, k) => node !== chunk[k])) {
          entry = { nodes: chunk, text: mend(writeChunk(doc, chunk), chunk) };
        }
        next.set(chunk[0], entry);
        parts.push(entry.text);
        i = j;
      }
      return parts.join("\n\n");
    },
    sweep() {
      cache = next;
      next = new WeakMap();
    },
  };
}
