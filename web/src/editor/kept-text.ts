/**
 * Writes the formatted editor's document back as stored text, keeping the
 * user's own bytes for every stretch the user has not touched: each run of
 * top-level nodes still identical to the nodes the stored text was parsed into
 * is written as its source slice, blank lines and line endings included. A block
 * whose text alone was edited keeps its bytes with the edit carried over, and so
 * do the halves of a paragraph split by Enter and two joined by Backspace; only
 * new or otherwise changed nodes are written by the editor's serialiser.
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Root } from "mdast";
import { collapseBlankLines } from "./blank-lines";
import type { BlockWriter } from "./block-serializer";
import { innerDefinitions, type SourceLayout, type SourceUnit } from "./source-layout";
import { avoidMarkers, listMarker } from "./list-markers";
import {
  alignEdit,
  edgeSpaces,
  joinTextBlocks,
  joinTopLevelBlocks,
  sameBlock,
  spliceTextEdit,
  spliceWords,
  splitTopLevelBlock,
  textEditBetween,
  withoutBareLinks,
  withoutEdgeSpaces,
} from "./text-splice";
import { mergeChangedLines, mergeChangedLinesAround } from "./line-merge";
import { normalizeLabel } from "./definition-labels";
import { mendAttentionSeams } from "./attention-seams";

/** Reads Markdown as the editor does: its parse, and the editor's document made from it. */
export interface BlockReader {
  read(text: string): { tree: Root; doc: ProseNode };
}

/** A unit of the layout matched to the editor nodes it became. */
interface Placed {
  from: number;
  to: number;
  kind: "gap" | "block";
  nodes: ProseNode[];
  /** Definitions inside, as written (reference links use them); written again if the stretch is rewritten. */
  definitions: string[];
  /** For a list block, its marker as written. */
  marker?: string | null;
  /** The parsed block's type; none for a stretch of several. */
  type?: string;
  /** The block's text once an edit was carried into it, and its parse. */
  text?: string;
  tree?: Root;
}

// How far ahead a stretch the editor shaped differently is searched for its end.
const resyncBlocks = 16;
const resyncNodes = 24;
// How many units past the last kept stretch an unchanged but rebuilt block is looked for.
const healReach = 4;

// Marks a source slice inside the editor's form while blank lines are collapsed;
// U+0000 never survives into the editor's own output.
const slot = (index: number) => `\u0000${index}\u0000`;
const slotPattern = /\u0000(\d+)\u0000/g;

// A definition's label, as written (`[label]:`, `[^label]:`).
const definitionLabel = /^\[((?:[^\\[\]]|\\[\s\S])*)\]:/;

const isEmptyParagraph = (node: ProseNode) => node.type.name === "paragraph" && node.content.size === 0;

/**
 * The top-level nodes that hold the user's text: the empty paragraph the editor
 * keeps after a closing non-text block is its own, not the user's.
 */
function userBlocks(doc: ProseNode): ProseNode[] {
  const children: ProseNode[] = [];
  doc.forEach((child) => children.push(child));
  const last = children.at(-1);
  const beforeLast = children.at(-2);
  if (last && isEmptyParagraph(last) && (!beforeLast || !["paragraph", "heading"].includes(beforeLast.type.name))) {
    children.pop();
  }
  return children;
}

// Signatures are asked for again while a stretch is searched, so each is made once.
const signatures = new WeakMap<ProseNode, string>();

/** Text of an editor node without white space, comparable to the parsed block's signature. */
function nodeSignature(node: ProseNode): string {
  let signature = signatures.get(node);
  if (signature === undefined) {
    signature = node.textBetween(0, node.content.size, "", "").replace(/\s+/g, "");
    signatures.set(node, signature);
  }
  return signature;
}

/** Whether `node` is what the parsed block `unit` shows as. */
function showsBlock(unit: SourceUnit, node: ProseNode): boolean {
  if (isEmptyParagraph(node)) return unit.type === "paragraph" || unit.type === "html";
  // Atoms (rules, images, diagrams, page breaks) carry no text of their own to compare.
  if (node.isLeaf) return unit.type !== "heading" && unit.type !== "list" && unit.type !== "blockquote";
  return nodeSignature(node) === unit.signature;
}

function unitFits(unit: SourceUnit, children: readonly ProseNode[], at: number): boolean {
  if (at + unit.nodes > children.length) return false;
  if (unit.kind === "gap") {
    for (let k = 0; k < unit.nodes; k++) if (!isEmptyParagraph(children[at + k])) return false;
    return true;
  }
  return unit.nodes === 0 || showsBlock(unit, children[at]);
}

/** The lines (first, and after the last) of the link definitions inside the block `tree` holds first, as its `text` lays them out. */
function definitionLines(text: string, tree: Root): Array<[number, number]> {
  const block = tree.children[0];
  const lineOf = (offset: number) => text.slice(0, offset).split("\n").length - 1;
  return block ? innerDefinitions(block, (node) => [lineOf(node.position!.start.offset!), lineOf(node.position!.end.offset!) + 1] as [number, number]) : [];
}

/** Matches the layout's units to the first editor document's top-level nodes, in order. */
export function placeUnits(source: string, units: readonly SourceUnit[], children: readonly ProseNode[]): Placed[] {
  const placed: Placed[] = [];
  const place = (unit: SourceUnit, at: number, count: number) =>
    placed.push({
      from: unit.from,
      to: unit.to,
      kind: unit.kind,
      nodes: children.slice(at, at + count),
      definitions: unit.type === "definition" ? [source.slice(unit.from, unit.to)] : unit.definitions ?? [],
      marker: unit.type === "list" ? listMarker(source.slice(unit.from, unit.to)) : null,
      type: unit.type,
    });
  // The last unit (after the final block) takes whatever nodes are left.
  const last = units.length - 1;
  let at = 0;
  let i = 0;
  while (i < last) {
    if (unitFits(units[i], children, at)) {
      place(units[i], at, units[i].nodes);
      at += units[i].nodes;
      i++;
      continue;
    }
    // Find where the two sides agree again: two units in a row that fit.
    let resumed: [number, number] | null = null;
    search: for (let j = i + 1; j < Math.min(last, i + resyncBlocks); j++) {
      for (let p = at; p <= Math.min(children.length, at + resyncNodes); p++) {
        if (units[j].kind === "block" && unitFits(units[j], children, p)) {
          const after = units[j + 1];
          if (j + 1 === last || unitFits(after, children, p + units[j].nodes)) {
            resumed = [j, p];
            break search;
          }
        }
      }
    }
    const [j, p] = resumed ?? [last, children.length];
    // The stretch between is one block for this purpose, written as a whole if any of it changes.
    const stretch = units.slice(i, j);
    placed.push({
      from: stretch[0].from,
      to: stretch[stretch.length - 1].to,
      kind: "block",
      nodes: children.slice(at, p),
      definitions: stretch.flatMap((unit) => (unit.type === "definition" ? [source.slice(unit.from, unit.to)] : unit.definitions ?? [])),
    });
    at = p;
    i = j;
  }
  if (i === last) place(units[last], at, children.length - at);
  return placed;
}

/**
 * A node to write anew, or a slice of the stored text to keep; `tail` marks the slice
 * that ends the text, `opens` and `closes` the markers of lists at its edges.
 */
type Item = { node: ProseNode } | { slice: string; tail: boolean; opens?: string | null; closes?: string | null };

const isList = (node: ProseNode | undefined) => node?.type.name === "bullet_list" || node?.type.name === "ordered_list";

/** Makes the writer of `layout`'s text for documents that descend from `initial`. */
export function keepSourceText(
  layout: SourceLayout,
  initial: ProseNode,
  writer: BlockWriter,
  reader: BlockReader,
): (doc: ProseNode) => string {
  const { source, ending, prefix, frontMatter } = layout;
  const initialChildren = userBlocks(initial);
  const frontMatterNode = frontMatter ? initialChildren.shift() ?? null : null;
  const placed = placeUnits(source, layout.units, initialChildren);
  const startsAt = new Map<ProseNode, number>();
  const unitOf = new Map<ProseNode, number>();
  placed.forEach((unit, index) => {
    if (unit.nodes.length > 0) startsAt.set(unit.nodes[0], index);
    for (const node of unit.nodes) unitOf.set(node, index);
  });
  const rebind = (index: number, nodes: ProseNode[]) => {
    const unit = placed[index];
    startsAt.delete(unit.nodes[0]);
    for (const node of unit.nodes) unitOf.delete(node);
    unit.nodes = nodes;
    startsAt.set(nodes[0], index);
    for (const node of nodes) unitOf.set(node, index);
  };
  // Units whose text an edit was carried into, in order.
  const edited: number[] = [];
  /** Puts `units` in place of the `count` units from `index` on (a split or join of blocks). */
  const replaceUnits = (index: number, count: number, units: Placed[]) => {
    placed.splice(index, count, ...units);
    startsAt.clear();
    unitOf.clear();
    edited.length = 0;
    placed.forEach((unit, k) => {
      if (unit.nodes.length > 0) startsAt.set(unit.nodes[0], k);
      for (const node of unit.nodes) unitOf.set(node, k);
      if (unit.text !== undefined) edited.push(k);
    });
  };
  /** The stored text of units `from` to `to`, edits carried over included. */
  const textOf = (from: number, to: number): string => {
    let text = "";
    let at = placed[from].from;
    for (const index of edited) {
      if (index < from || index > to) continue;
      text += source.slice(at, placed[index].from) + placed[index].text;
      at = placed[index].to;
    }
    return text + source.slice(at, placed[to].to);
  };

  // Reference links and footnote references read their definitions, so a block is read
  // with the ones it may name after it (footnote definitions as they were first written:
  // only their labels count here). Only those: a long document holds thousands, and
  // reading them all back with every key made each key cost a parse of all of them.
  let definitionsFound: { label: string | null; text: string }[] | null = null;
  const definitions = () =>
    (definitionsFound ??= [
      ...placed.flatMap((unit) => unit.definitions),
      ...layout.units.filter((unit) => unit.type === "footnoteDefinition").map((unit) => source.slice(unit.from, unit.to)),
    ].map((written) => {
      const text = written.trim();
      const label = definitionLabel.exec(text)?.[1];
      return { label: label === undefined ? null : normalizeLabel(label), text };
    }));
  /** The definitions whose label `text` may name (compared as labels are matched). */
  const definitionsFor = (text: string) => {
    const named = normalizeLabel(text);
    return definitions()
      .filter(({ label }) => label === null || named.includes(label))
      .map((definition) => definition.text)
      .join("\n\n");
  };
  const withDefinitions = (text: string, naming = text) => {
    const found = text.includes("]") ? definitionsFor(naming) : "";
    return found ? `${text}\n\n${found}\n` : text;
  };

  /** The parse of `candidate` when it reads as the one block `node` and nothing else; null otherwise. */
  const readAs = (candidate: string, node: ProseNode, loose = false): Root | null => {
    const { doc: block, tree } = reader.read(withDefinitions(candidate));
    if (block.childCount === 0) return null;
    const read = block.child(0);
    if (!sameBlock(read, node, loose) && !(node.isTextblock && sameBlock(read, withoutEdgeSpaces(node), loose))) {
      // An address typed as text reads back as a link, as the editor's own writing of it would;
      // a block holding such links of its own must keep them as they are (text after one must not join it).
      const bare = withoutBareLinks(read);
      if (bare === read || withoutBareLinks(node) !== node) return null;
      if (!(sameBlock(bare, node, loose) || (node.isTextblock && sameBlock(bare, withoutEdgeSpaces(node), loose)))) return null;
    }
    for (let k = 1; k < block.childCount; k++) if (block.child(k).type.name !== "footnote_definition") return null;
    return tree;
  };
  /** Whether two texts read as the same blocks. */
  const readsAlike = (a: string, b: string): boolean => {
    // Both with the same definitions, so a footnote's definition shows in both or neither.
    const both = `${a}\n${b}`;
    const [x, y] = [reader.read(withDefinitions(a, both)).doc, reader.read(withDefinitions(b, both)).doc];
    if (x.childCount !== y.childCount) return false;
    for (let k = 0; k < x.childCount; k++) if (!sameBlock(x.child(k), y.child(k), true)) return false;
    return true;
  };
  const textOfUnit = (unit: Placed) => unit.text ?? source.slice(unit.from, unit.to);
  const treeOfUnit = (unit: Placed) => (unit.tree ??= reader.read(withDefinitions(textOfUnit(unit))).tree);

  /**
   * Carries the edit that made `node` out of unit `index`'s node into the unit's text:
   * an edit of text alone goes into the text where it was made; otherwise only the lines
   * the editor writes differently for the block change. False when neither reads back
   * as `node`.
   */
  const carry = (index: number, node: ProseNode, doc: ProseNode): boolean => {
    const unit = placed[index];
    const old = unit.nodes[0];
    const edit = textEditBetween(old, node);
    if (!edit && sameBlock(old, node)) {
      rebind(index, [node]);
      return true;
    }
    // An empty paragraph stands for a blank line, which the gaps around it write.
    if (isEmptyParagraph(node)) return false;
    const text = textOfUnit(unit);
    let tree: Root | null = null;
    const accepts = (candidate: string, loose = false) => {
      tree = readAs(candidate, node, loose);
      return tree !== null;
    };
    let result: string | null = null;
    try {
      const parsed = edit && treeOfUnit(unit);
      const aligned = edit && parsed && alignEdit(edit, old, parsed);
      if (edit && parsed && aligned) {
        // Most keys type or delete words, which need no reading back.
        result = spliceWords(text, parsed, aligned, definitions().length > 0, old);
        if (result !== null) tree = parsed;
        else result = spliceTextEdit(text, parsed, aligned, accepts);
      }
      if (result === null && !aligned) {
        const joined = joinTextBlocks(text, treeOfUnit(unit), old, node);
        if (joined !== null && accepts(joined, true)) result = joined;
      }
      if (result === null) {
        const written = writer.write(doc, [node]);
        const before = writer.write(doc, [old]);
        const held = unit.type !== "definition" && unit.definitions.length > 0 ? definitionLines(text, treeOfUnit(unit)) : [];
        const merged = held.length > 0 ? mergeChangedLinesAround(text, held, before, written, ending) : mergeChangedLines(text, before, written, ending);
        if (merged !== null && accepts(merged, true)) result = merged;
        // A block the editor cannot write so that it reads back as shown (text right after
        // an HTML block) keeps its other lines when it reads as the editor's own writing does.
        else if (merged !== null && readsAlike(merged, written)) {
          result = merged;
          tree = reader.read(withDefinitions(merged)).tree;
        }
      }
    } catch {
      // Whatever went wrong, the block is written anew below.
      return false;
    }
    if (result === null || tree === null || result.trim() === "") return false;
    if (unit.text === undefined) {
      edited.push(index);
      edited.sort((a, b) => a - b);
    }
    unit.text = result;
    unit.tree = tree;
    rebind(index, [node]);
    return true;
  };

  const nextWithNodes = (index: number) => {
    let next = index + 1;
    while (next < placed.length && placed[next].nodes.length === 0) next++;
    return next;
  };
  /**
   * Whether unit `index` starts with `child`; past the last unit, whether there is no child.
   * A block the editor rebuilt without changing what it shows (a heading whose id moved
   * because one before it changed) still starts its unit.
   */
  const startsWith = (index: number, child: ProseNode | undefined) =>
    child === undefined
      ? index >= placed.length
      : placed[index]?.nodes[0] === child || (placed[index]?.nodes.length === 1 && !unitOf.has(child) && sameBlock(placed[index].nodes[0], child));

  /** The blank line between two blocks as the document writes it near unit `index`. */
  const blankLineNear = (index: number): string => {
    for (const gap of [placed[index + 1], placed[index - 1]]) {
      if (gap?.kind !== "gap" || gap.nodes.length > 0) continue;
      const text = textOfUnit(gap);
      if (/^[ \t]*\r?\n[ \t]*\r?\n$/.test(text)) return text;
    }
    const after = source.startsWith("\r\n", placed[index].to) ? "\r\n" : source[placed[index].to] === "\n" ? "\n" : ending;
    return after + after;
  };

  /**
   * Carries Enter that split unit `index`'s text block in two into its text: each half
   * keeps its own bytes, with a blank line between them. False when no cut reads back
   * as the two blocks.
   */
  const split = (index: number, first: ProseNode, second: ProseNode): boolean => {
    const unit = placed[index];
    if (unit.nodes.length !== 1) return false;
    try {
      for (const [head, tail] of splitTopLevelBlock(textOfUnit(unit), treeOfUnit(unit), unit.nodes[0], first, second)) {
        if (head.trim() === "" || tail.trim() === "") continue;
        const headTree = readAs(head, first);
        const tailTree = headTree && readAs(tail, second);
        if (!headTree || !tailTree) continue;
        // A paragraph cut from a heading would take in a line right under it.
        const under = placed[index + 1];
        if (unit.type !== "paragraph" && tailTree.children[0].type === "paragraph" && under && under.nodes.length === 0 && !/\n[ \t]*\r?\n/.test(textOfUnit(under))) continue;
        const at = unit.to;
        replaceUnits(index, 1, [
          { ...unit, nodes: [first], text: head, tree: headTree },
          { from: at, to: at, kind: "gap", nodes: [], definitions: [], text: blankLineNear(index) },
          { from: at, to: at, kind: "block", nodes: [second], definitions: [], type: tailTree.children[0].type, marker: null, text: tail, tree: tailTree },
        ]);
        return true;
      }
    } catch {
      // Written anew below.
    }
    return false;
  };

  /**
   * Carries Backspace that joined unit `index`'s text block with unit `second`'s into their
   * text: only what lay between the two texts goes. False when that does not read back as `node`.
   */
  const join = (index: number, second: number, node: ProseNode): boolean => {
    const [head, tail] = [placed[index], placed[second]];
    if (tail.kind !== "block" || tail.nodes.length !== 1 || tail.type === undefined) return false;
    try {
      // A line break left at the join becomes a line ending of the block's own kind.
      const both = textOfUnit(head) + textOfUnit(tail);
      const lineEnding = both.includes("\r\n") ? "\r\n" : both.includes("\n") ? "\n" : ending;
      const spaces = (edgeSpaces(head.nodes[0]).trail + edgeSpaces(tail.nodes[0]).lead).replace(/\n/g, lineEnding);
      const joined = joinTopLevelBlocks(textOfUnit(head), treeOfUnit(head), textOfUnit(tail), treeOfUnit(tail), spaces);
      // Emphasis closed right before the join may no longer close against the letter after it.
      const text = joined && mendAttentionSeams(joined.text, (candidate) => readAs(candidate, node) !== null, joined.seam);
      const tree = text === null ? null : readAs(text, node);
      if (text === null || tree === null) return false;
      replaceUnits(index, second - index + 1, [
        { ...head, to: tail.to, nodes: [node], definitions: [...head.definitions, ...tail.definitions], text, tree },
      ]);
      return true;
    } catch {
      return false;
    }
  };

  /** Carries into the stored text every edit of text alone in a block whose neighbours are as they were. */
  const carryEdits = (children: readonly ProseNode[], doc: ProseNode) => {
    for (let at = 0; at < children.length; at++) {
      if (unitOf.has(children[at])) continue;
      const previous = at === 0 ? -1 : unitOf.get(children[at - 1]);
      if (previous === undefined || (previous >= 0 && placed[previous].nodes.at(-1) !== children[at - 1])) continue;
      let index = previous + 1;
      while (index < placed.length && placed[index].nodes.length === 0) index++;
      const unit = placed[index];
      if (!unit || unit.kind !== "block" || unit.nodes.length !== 1 || unit.type === undefined) continue;
      const next = nextWithNodes(index);
      const following = children[at + 1];
      if (startsWith(next, following)) {
        carry(index, children[at], doc);
      } else if (following !== undefined && !unitOf.has(following) && startsWith(next, children[at + 2])) {
        if (split(index, children[at], following)) at++;
      } else {
        // The blank lines between two joined blocks went before them (their empty paragraphs first).
        let second = index + 1;
        while (second < placed.length && placed[second].kind === "gap") second++;
        if (second < placed.length && startsWith(nextWithNodes(second), following)) join(index, second, children[at]);
      }
    }
  };
  const endsWithLineBreak = source === prefix || /[\r\n]$/.test(source);

  const fits = (unit: Placed, children: readonly ProseNode[], at: number) =>
    unit.nodes.every((node, k) => children[at + k] === node);

  // The editor sometimes rebuilds a block next to an edit without changing it. Such a block,
  // equal to the one expected there, is taken as untouched and remembered by its new identity.
  const heal = (children: readonly ProseNode[], at: number, expected: number, covered: Set<number>) => {
    for (let k = expected; k < Math.min(placed.length, expected + healReach); k++) {
      const unit = placed[k];
      if (unit.nodes.length === 0 || covered.has(k) || at + unit.nodes.length > children.length) continue;
      if (!unit.nodes.every((node, i) => node.eq(children[at + i]))) continue;
      // An empty paragraph put in before a blank line's own is new; the blank line's comes after it.
      if (unit.kind === "gap" && children.indexOf(unit.nodes[0], at) > at) continue;
      rebind(k, children.slice(at, at + unit.nodes.length));
      return k;
    }
    return undefined;
  };

  const writeFrontMatter = (node: ProseNode): string => {
    const value = node.textContent;
    return ["---", ...(value ? [value] : []), "---", ""].join("\n").replace(/\n/g, ending);
  };

  return (doc) => {
    if (doc === initial) return source;
    const children = userBlocks(doc);
    let head = prefix;
    if (frontMatter && children.length > 0) {
      const first = children[0];
      if (first === frontMatterNode) {
        head += source.slice(frontMatter.from, frontMatter.to);
        children.shift();
      } else if (first.type.name === "code_block" && first.attrs.language === "yaml") {
        head += writeFrontMatter(first);
        children.shift();
      }
    }

    carryEdits(children, doc);
    const items: Item[] = [];
    const covered = new Set<number>();
    // The unit expected next: the one after the last kept stretch.
    let expected = 0;
    // Definitions right after the last kept stretch stay there when what follows them is rewritten.
    const keepDefinitionsInPlace = () => {
      for (let k = expected; k < placed.length && placed[k].nodes.length === 0; k++) {
        if (covered.has(k)) continue;
        covered.add(k);
        for (const definition of placed[k].definitions) items.push({ slice: definition, tail: false });
      }
    };
    for (let at = 0; at < children.length; ) {
      let first = startsAt.get(children[at]);
      if (first === undefined || !fits(placed[first], children, at)) first = heal(children, at, expected, covered);
      if (first === undefined) {
        keepDefinitionsInPlace();
        items.push({ node: children[at++] });
        continue;
      }
      // Take in the units without nodes (definitions, plain line breaks) just before, then
      // extend over the units that follow in their original order.
      let start = first;
      while (start > 0 && placed[start - 1].nodes.length === 0 && !covered.has(start - 1)) start--;
      let end = first;
      let next = at + placed[first].nodes.length;
      while (end + 1 < placed.length && fits(placed[end + 1], children, next)) {
        end++;
        next += placed[end].nodes.length;
      }
      // A gap keeps its text only between its own blocks (or at the very start and end).
      let from = start;
      let to = end;
      while (from <= to && placed[from].kind === "gap" && !(from === 0 && at === 0)) from++;
      while (to >= from && placed[to].kind === "gap" && !(to === placed.length - 1 && next === children.length)) to--;
      for (let k = start; k < from; k++) for (const node of placed[k].nodes) items.push({ node });
      if (from <= to) {
        const tail = to === placed.length - 1;
        items.push({ slice: textOf(from, to), tail, opens: placed[from].marker, closes: placed[to].marker });
        for (let k = from; k <= to; k++) covered.add(k);
      }
      for (let k = to + 1; k <= end; k++) for (const node of placed[k].nodes) items.push({ node });
      at = next;
      expected = end + 1;
    }
    // Definitions of rewritten stretches stay, after the text, so reference links keep working.
    placed.forEach((unit, index) => {
      if (covered.has(index)) return;
      for (const definition of unit.definitions) items.push({ slice: definition, tail: false });
    });

    // The editor's form of the whole, with kept slices as placeholders, so that blank lines
    // around rewritten blocks collapse as they always have while kept bytes stay untouched.
    const slices: string[] = [];
    const parts: string[] = [];
    const pending: ProseNode[] = [];
    let before: string | null | undefined = null;
    const flush = (after: string | null | undefined) => {
      if (pending.length === 0) return;
      let written = writer.write(doc, pending);
      const blocks = pending.filter((node) => !isEmptyParagraph(node));
      if (isList(blocks[0]) && before) written = avoidMarkers(written, "first", new Set([before]));
      if (isList(blocks.at(-1)) && after) {
        written = avoidMarkers(written, "last", new Set([after, ...(blocks.length === 1 && before ? [before] : [])]));
      }
      parts.push(written);
      pending.length = 0;
    };
    for (const item of items) {
      if ("node" in item) {
        pending.push(item.node);
        continue;
      }
      flush(item.opens);
      slices.push(item.slice);
      parts.push(slot(slices.length - 1));
      before = item.closes;
    }
    flush(null);
    writer.sweep();

    const lastItem = items.at(-1);
    const endsWithTail = lastItem !== undefined && "slice" in lastItem && lastItem.tail;
    let text = collapseBlankLines(parts.join("\n\n"));
    if (ending !== "\n") text = text.replace(/\n/g, ending);
    text = text.replace(slotPattern, (_match, index: string) => slices[Number(index)]);
    if (!endsWithTail && text !== "" && endsWithLineBreak) text += ending;
    return head + text;
  };
}
