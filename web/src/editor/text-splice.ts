/**
 * Carries an edit made inside one run of text over to the block's own
 * Markdown: the inserted text goes in, and the deleted text comes out, at the
 * places the parse gives for them, so that every other byte of the block (its
 * other lines, markers, escapes, reference links, line endings) stays. The
 * result counts only when it parses to what the editor shows.
 */
import { Fragment, Mark, Slice, type Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Nodes, Parent, Root, RootContent } from "mdast";

interface Range {
  from: number;
  to: number;
}

/** A stretch of a text block's content: text of one parsed node, or one inline leaf. */
interface Piece {
  from: number;
  to: number;
  /** The parsed node holding the text, and where in its value the stretch starts; null for a leaf. */
  text: { node: TextLike; start: number } | null;
  /** Source offsets around a leaf that has a node of its own. */
  leaf: Range | null;
  /** The inline containers (emphasis, links, ...) around the stretch, outermost first. */
  around: readonly Nodes[];
}

type TextLike = Extract<Nodes, { type: "text" | "inlineCode" }>;

const containers = new Set(["emphasis", "strong", "delete", "link", "linkReference"]);
const leaves = new Set(["break", "image", "imageReference", "html", "inlineMath", "footnoteReference"]);
// The editor shows each line ending inside text, with the spaces before it, as a break of its own.
const softBreak = /(?<![\t ])[\t ]*(?:\r?\n|\r)/g;

/**
 * Where each parsed inline node lies in the source: its position, or for one the parse
 * made without (a bare link found in text), where its text is.
 */
type Located = Map<Nodes, Range>;

const positionOf = (node: Nodes): Range | null =>
  node.position?.start.offset !== undefined && node.position.end.offset !== undefined
    ? { from: node.position.start.offset, to: node.position.end.offset }
    : null;

/**
 * Locates `nodes`, siblings within `from` to `to`: a node without a position lies
 * after the one before it and before the next one that has one, where its text is.
 */
function locate(source: string, nodes: readonly Nodes[], from: number, to: number, located: Located): boolean {
  let cursor = from;
  for (let i = 0; i < nodes.length; i++) {
    const node = nodes[i];
    let range = positionOf(node);
    if (!range) {
      let limit = to;
      for (let k = i + 1; k < nodes.length; k++) {
        const next = positionOf(nodes[k]);
        if (next) {
          limit = next.from;
          break;
        }
      }
      if (node.type === "text") {
        const spans = node.value ? spansOf(source, cursor, limit, node.value, false) : null;
        if (!spans) return false;
        range = { from: spans.start[0], to: spans.end[node.value.length - 1] };
      } else if (containers.has(node.type) && "children" in node && node.children.length > 0) {
        if (!locate(source, node.children as Nodes[], cursor, limit, located)) return false;
        range = { from: located.get(node.children[0] as Nodes)!.from, to: located.get(node.children.at(-1) as Nodes)!.to };
        // The container's own markup (a bare link has none) lies around its text.
        located.set(node, range);
        cursor = range.to;
        continue;
      } else {
        return false;
      }
    } else if ("children" in node && containers.has(node.type)) {
      if (!locate(source, node.children as Nodes[], range.from, range.to, located)) return false;
    }
    located.set(node, range);
    cursor = range.to;
  }
  return true;
}

/** The pieces of a parsed text block's content in the editor's positions; null for content the editor shows otherwise. */
function piecesOf(source: string, block: Nodes, located: Located): Piece[] | null {
  const pieces: Piece[] = [];
  let at = 0;
  const walk = (node: Nodes, around: readonly Nodes[]): boolean => {
    if (node.type === "text") {
      let start = 0;
      for (const match of node.value.matchAll(softBreak)) {
        if (match.index > start) pieces.push({ from: at, to: (at += match.index - start), text: { node, start }, leaf: null, around });
        pieces.push({ from: at, to: ++at, text: null, leaf: null, around });
        start = match.index + match[0].length;
      }
      if (start < node.value.length) pieces.push({ from: at, to: (at += node.value.length - start), text: { node, start }, leaf: null, around });
      return true;
    }
    if (node.type === "inlineCode") {
      if (node.value.length > 0) pieces.push({ from: at, to: (at += node.value.length), text: { node, start: 0 }, leaf: null, around });
      return true;
    }
    if (leaves.has(node.type)) {
      pieces.push({ from: at, to: ++at, text: null, leaf: located.get(node) ?? null, around });
      return true;
    }
    if (!containers.has(node.type) || !("children" in node)) return false;
    const inner = [...around, node];
    return (node.children as Nodes[]).every((child) => walk(child, inner));
  };
  const range = positionOf(block);
  if (!range) return null;
  if (block.type === "html") {
    pieces.push({ from: 0, to: 1, text: null, leaf: range, around: [] });
    return pieces;
  }
  if (!("children" in block)) return null;
  const children = block.children as Nodes[];
  if (!locate(source, children, range.from, range.to, located)) return null;
  return children.every((child) => walk(child, [])) ? pieces : null;
}

/**
 * The parsed nodes that become the editor's text blocks, in order; null stands for a
 * text block the editor adds (an empty list item's paragraph) or one edited otherwise.
 */
function textBlocksOf(node: Nodes, out: Array<Nodes | null>): void {
  switch (node.type) {
    case "paragraph":
    case "heading":
    case "tableCell":
      out.push(node);
      return;
    case "html":
      // Inside a container the editor holds HTML as a paragraph of its own.
      out.push(node);
      return;
    case "code":
      out.push(null);
      return;
    case "listItem": {
      const first = node.children[0];
      if (!first || (first.type !== "paragraph" && first.type !== "html")) out.push(null);
      for (const child of node.children) textBlocksOf(child, out);
      return;
    }
    case "list":
    case "blockquote":
    case "table":
    case "tableRow":
    case "footnoteDefinition":
      for (const child of node.children as Nodes[]) textBlocksOf(child, out);
      return;
    default:
      return;
  }
}

const isPunctuation = (c: string) => /^[!-/:-@[-`{-~]$/.test(c);
const entity = /^&(?:#(\d{1,7})|#[xX]([\da-fA-F]{1,6})|([A-Za-z][A-Za-z\d]{0,31}));/;
const namedEntities: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: "\u00a0" };

/**
 * Where each character of a parsed node's value lies in the source between `from`
 * and `to`: value characters come in order, escapes and character references stand
 * for theirs, and everything else (line prefixes, trailing spaces) is markup between.
 * Null when the value cannot be found there.
 */
function spansOf(source: string, from: number, to: number, value: string, literal: boolean): { start: Int32Array; end: Int32Array } | null {
  const start = new Int32Array(value.length);
  const end = new Int32Array(value.length);
  let i = from;
  let j = 0;
  while (j < value.length && i < to) {
    const c = source[i];
    if (!literal && c === "\\" && i + 1 < to && isPunctuation(source[i + 1]) && source[i + 1] === value[j]) {
      start[j] = i;
      end[j++] = i += 2;
      continue;
    }
    if (!literal && c === "&") {
      const found = entity.exec(source.slice(i, Math.min(to, i + 40)));
      if (found) {
        const code = found[1] ? Number(found[1]) : found[2] ? parseInt(found[2], 16) : null;
        let decoded = code !== null ? String.fromCodePoint(code === 0 || code > 0x10ffff ? 0xfffd : code) : namedEntities[found[3]];
        // Other named references: the character the value holds there, when it is not the ampersand itself.
        if (decoded === undefined && value[j] !== "&") decoded = String.fromCodePoint(value.codePointAt(j)!);
        if (decoded !== undefined && value.startsWith(decoded, j)) {
          for (let k = 0; k < decoded.length; k++) {
            start[j] = i;
            end[j++] = i + found[0].length;
          }
          i += found[0].length;
          continue;
        }
      }
    }
    // In code a line ending reads as a space.
    if (c === value[j] || (literal && value[j] === " " && c === "\n")) {
      start[j] = i;
      end[j++] = ++i;
      continue;
    }
    i++;
  }
  return j === value.length ? { start, end } : null;
}

/** The source between a code span's backtick runs, as its value was read from it. */
function codeInside(source: string, { from, to }: Range): [number, number] {
  while (source[from] === "`") from++;
  while (to > from && source[to - 1] === "`") to--;
  const inner = source.slice(from, to);
  if (inner.length > 2 && /^[ \n]/.test(inner) && /[ \n]$/.test(inner) && /[^ \n]/.test(inner)) return [from + 1, to - 1];
  return [from, to];
}

/** Source offsets around the text of the node, per boundary between its value's characters. */
function boundaryIn(source: string, node: TextLike, offset: number, located: Located, cache: Map<TextLike, ReturnType<typeof spansOf>>): number | null {
  if (!cache.has(node)) {
    const range = located.get(node);
    if (!range) return null;
    const [from, to] = node.type === "inlineCode" ? codeInside(source, range) : [range.from, range.to];
    cache.set(node, spansOf(source, from, to, node.value, node.type === "inlineCode"));
  }
  const spans = cache.get(node);
  if (!spans || node.value.length === 0) return null;
  if (offset === 0) return spans.start[0];
  if (offset >= node.value.length) return spans.end[node.value.length - 1];
  // After a line ending the boundary lies past the next line's prefix; otherwise right after the character.
  return /[\r\n]/.test(node.value[offset - 1]) ? spans.start[offset] : spans.end[offset - 1];
}

/**
 * The source offsets that can stand for position `pos` of a text block's content,
 * innermost first: inside the text, then just outside each container that ends or
 * starts there, then beside a leaf.
 */
function placesFor(
  source: string,
  pieces: readonly Piece[],
  pos: number,
  located: Located,
  cache: Map<TextLike, ReturnType<typeof spansOf>>,
): number[] {
  const places: number[] = [];
  const add = (place: number | null) => {
    if (place !== null && !places.includes(place)) places.push(place);
  };
  pieces.forEach((piece, index) => {
    if (pos < piece.from || pos > piece.to) return;
    if (piece.text) add(boundaryIn(source, piece.text.node, piece.text.start + pos - piece.from, located, cache));
    // Beside a code span, outside its backticks.
    const code = piece.text?.node.type === "inlineCode" ? located.get(piece.text.node) : undefined;
    if (code && pos === piece.to) add(code.to);
    if (code && pos === piece.from) add(code.from);
    if (piece.leaf) {
      if (pos === piece.from) add(piece.leaf.from);
      if (pos === piece.to) add(piece.leaf.to);
    }
    const beside = pos === piece.to ? pieces[index + 1] : pos === piece.from ? pieces[index - 1] : undefined;
    if (pos !== piece.to && pos !== piece.from) return;
    for (let k = piece.around.length - 1; k >= 0; k--) {
      const container = piece.around[k];
      if (beside?.around.includes(container)) break;
      const range = located.get(container);
      if (range) add(pos === piece.to ? range.to : range.from);
    }
  });
  return places;
}

// Characters that may start or end inline markup; escaped when the text as typed would read otherwise.
const inlineSyntax = /[\\`*_[\]<>&!|~$]/g;

/** An edit of one run of text: where it lies in the text block, and what replaces what. */
export interface TextEdit {
  /** Index of the text block among the block's text blocks, in order, and how many there are. */
  index: number;
  count: number;
  from: number;
  to: number;
  inserted: string;
  /** The text taken out. */
  deleted: string;
  /** Whether the edit lies after the start of one run of text whose marks it keeps, everything else of the block as it was. */
  inside: boolean;
}

/** Whether `after` is `before` with the text of one child changed after its start, its marks kept. */
function editedInside(before: ProseNode, after: ProseNode, from: number, to: number): boolean {
  if (before.childCount !== after.childCount) return false;
  const { index, offset } = before.childAfter(from);
  const child = before.maybeChild(index);
  if (!child?.isText || from <= offset || to > offset + child.nodeSize) return false;
  const changed = after.child(index);
  if (!changed.isText || !Mark.sameSet(child.marks, changed.marks)) return false;
  for (let k = 0; k < before.childCount; k++) if (k !== index && !before.child(k).eq(after.child(k))) return false;
  return true;
}

/** How many positions of spaces and breaks a text block's content starts with; looks no further than them. */
function leadLength(node: ProseNode): number {
  let lead = 0;
  for (let k = 0; k < node.childCount; k++) {
    const child = node.child(k);
    if (child.type.name === "hardbreak") {
      lead++;
      continue;
    }
    const spaces = child.isText ? /^[ \t]*/.exec(child.text!)![0].length : 0;
    lead += spaces;
    if (!child.isText || spaces < child.text!.length) break;
  }
  return lead;
}

/** The spaces a parsed block's shown text starts with, up to its first other character, break or leaf. */
function shownLead(node: Nodes): { spaces: string; done: boolean } {
  if (node.type === "text" || node.type === "inlineCode") {
    const spaces = /^[ \t]*/.exec(node.value)![0];
    return { spaces, done: spaces.length < node.value.length };
  }
  if (!("children" in node) || (!containers.has(node.type) && node.type !== "paragraph" && node.type !== "heading")) return { spaces: "", done: true };
  let spaces = "";
  for (const child of node.children as Nodes[]) {
    const inner = shownLead(child);
    spaces += inner.spaces;
    if (inner.done) return { spaces, done: true };
  }
  return { spaces, done: false };
}

/**
 * `edit` of the top-level text block `node` in the positions of its stored text (parsed as
 * `tree`), which lacks the spaces and breaks the block starts with when Enter or Backspace
 * left them there; null when the two cannot be lined up.
 */
export function alignEdit(edit: TextEdit, node: ProseNode, tree: Root): TextEdit | null {
  const lead = missingLead(node, tree);
  if (lead === 0) return edit;
  if (lead === null || edit.from < lead) return null;
  return { ...edit, from: edit.from - lead, to: edit.to - lead };
}

/** How many positions at the start of the top-level text block `node` its stored text (parsed as `tree`) lacks; null when unclear. */
function missingLead(node: ProseNode, tree: Root): number | null {
  if (!node.isTextblock || node.type.spec.code) return 0;
  const lead = leadLength(node);
  if (lead === 0) return 0;
  const block = tree.children[0] as RootContent | undefined;
  if (!block) return null;
  const shown = shownLead(block).spaces.length;
  return shown === lead ? 0 : shown === 0 ? lead : null;
}

/** The edit that turns `before` into `after` when it lies within one text block and touches only text; null otherwise. */
export function textEditBetween(before: ProseNode, after: ProseNode): TextEdit | null {
  let start = before.content.findDiffStart(after.content);
  if (start === null) return null;
  let ends = before.content.findDiffEnd(after.content);
  if (!ends) return null;
  // A heading's id follows its text, so the two differ from the heading's start on; the edit
  // lies in its text when nothing else differs but attributes the editor derives.
  const [was, now] = [before.nodeAt(start), after.nodeAt(start)];
  if (was?.isTextblock && now && was.type === now.type && !was.sameMarkup(now) && sameAttrs(was, now)) {
    const inner = was.content.findDiffStart(now.content);
    const innerEnds = was.content.findDiffEnd(now.content);
    if (inner === null || !innerEnds) return null;
    const patched = before.replace(start + 1, start + 1 + was.content.size, new Slice(now.content, 0, 0));
    if (!sameBlock(patched, after)) return null;
    [start, ends] = [start + 1 + inner, { a: start + 1 + innerEnds.a, b: start + 1 + innerEnds.b }];
  }
  let endBefore = ends.a;
  let endAfter = ends.b;
  // Around repeated text the two ends may cross the start; move them past it together.
  const overlap = start - Math.min(endBefore, endAfter);
  if (overlap > 0) {
    endBefore += overlap;
    endAfter += overlap;
  }
  const $from = before.resolve(start);
  const $to = before.resolve(endBefore);
  const $newFrom = after.resolve(start);
  const $newTo = after.resolve(endAfter);
  if (!$from.parent.isTextblock || !$from.sameParent($to) || !$newFrom.parent.isTextblock || !$newFrom.sameParent($newTo)) return null;
  const onlyText = (node: ProseNode, from: number, to: number) => {
    let text = true;
    node.nodesBetween(from, to, (child) => {
      if (child.isInline && !child.isText) text = false;
    });
    return text;
  };
  const blockStart = $from.start();
  if (!onlyText($from.parent, $from.parentOffset, $to.parentOffset)) return null;
  if (!onlyText($newFrom.parent, $newFrom.parentOffset, $newTo.parentOffset)) return null;
  let index = -1;
  let count = 0;
  before.descendants((node, pos) => {
    if (node.isTextblock) {
      if (pos + 1 === blockStart) index = count;
      count++;
      return false;
    }
    return true;
  });
  if (before.isTextblock) {
    index = 0;
    count = 1;
  }
  if (index < 0) return null;
  return {
    index,
    count,
    from: $from.parentOffset,
    to: $to.parentOffset,
    inserted: $newFrom.parent.textBetween($newFrom.parentOffset, $newTo.parentOffset),
    deleted: $from.parent.textBetween($from.parentOffset, $to.parentOffset),
    inside: sameAttrs($from.parent, $newFrom.parent) && editedInside($from.parent, $newFrom.parent, $from.parentOffset, $to.parentOffset),
  };
}

/** The target text block of `edit` in the parsed block, its pieces and where its nodes lie. */
function targetOf(source: string, tree: Root, edit: TextEdit): { pieces: Piece[]; located: Located } | null {
  const block = tree.children[0] as RootContent | undefined;
  if (!block) return null;
  const blocks: Array<Nodes | null> = [];
  textBlocksOf(block, blocks);
  // Paired by their order, so both sides must hold the same number of them.
  if (blocks.length !== edit.count) return null;
  const target = blocks[edit.index];
  if (!target) return null;
  const located: Located = new Map();
  const pieces = piecesOf(source, target, located);
  return pieces && pieces.length > 0 ? { pieces, located } : null;
}

const wordCharacter = /^[\p{L}\p{N}]$/u;
const words = /^[\p{L}\p{N} ]*$/u;
// Around words these may make or unmake markup far from the characters next to the edit:
// character references, HTML and autolinks of every kind, math, definitions.
const markupNearWords = /[&<@$]|:\/\/|www\.|\]:/i;
const lineEnd = (c: string) => c === "\n" || c === "\r" || c === "";

/**
 * `source` with `edit` carried over where the result provably reads as the editor shows
 * it, so that it needs no reading back: letters, digits and single spaces put in or taken
 * out inside a run of plain text or at the end of its line, next to letters, digits or a
 * space, in a block holding nothing that words could turn into markup (nor brackets when
 * `references`, as a label typed in could then name another definition). `tree` is moved
 * along with the edit. Null for every other edit, and when the parse does not show the
 * text `shown` (the block before the edit) shows, as its offsets then point elsewhere.
 */
export function spliceWords(source: string, tree: Root, edit: TextEdit, references: boolean, shown: ProseNode): string | null {
  if (!edit.inside || !words.test(edit.inserted) || !words.test(edit.deleted)) return null;
  if (markupNearWords.test(source) || (references && /[[\]]/.test(source))) return null;
  const found = targetOf(source, tree, edit);
  if (!found || !holdsShownText(editorTextBlocks(shown)[edit.index], found.pieces)) return null;
  const piece = found.pieces.find((candidate) => candidate.text && candidate.from < edit.from && edit.to <= candidate.to);
  if (!piece?.text) return null;
  const cache = new Map<TextLike, ReturnType<typeof spansOf>>();
  const { node, start } = piece.text;
  const from = boundaryIn(source, node, start + edit.from - piece.from, found.located, cache);
  const to = boundaryIn(source, node, start + edit.to - piece.from, found.located, cache);
  if (from === null || to === null || source.slice(from, to) !== edit.deleted) return null;
  // Not at a line's start; not between spaces or making two in a row (a hard break, a
  // code span's padding); a line ends in a word (its trailing spaces are not text).
  const before = source[from - 1] ?? "";
  const after = source[to] ?? "";
  if (!(wordCharacter.test(before) || before === " ") || !(wordCharacter.test(after) || after === " " || lineEnd(after))) return null;
  if (before === " " && after === " ") return null;
  if (lineEnd(after) && !wordCharacter.test((before + edit.inserted).at(-1)!)) return null;
  if ((before + edit.inserted + after).includes("  ")) return null;
  const text = source.slice(0, from) + edit.inserted + source.slice(to);
  if (markupNearWords.test(text)) return null;
  const at = start + edit.from - piece.from;
  node.value = node.value.slice(0, at) + edit.inserted + node.value.slice(at + edit.deleted.length);
  shiftPositions(tree, to, edit.inserted.length - edit.deleted.length);
  return text;
}

/**
 * Whether the pieces of a parsed text block hold the text of the editor's text block `shown`
 * at the same places: the same length, after the spaces a stored block lacks at its start.
 */
function holdsShownText(shown: ProseNode | undefined, pieces: readonly Piece[]): boolean {
  if (!shown || pieces.length === 0) return false;
  const lead = shown.content.size - pieces[pieces.length - 1].to;
  if (lead < 0) return false;
  return pieces.every(
    (piece) => !piece.text || shown.textBetween(piece.from + lead, piece.to + lead) === piece.text.node.value.slice(piece.text.start, piece.text.start + piece.to - piece.from),
  );
}

/** Moves every offset of `tree` from `at` on by `delta` (a node ending where text was put in ends after it). */
function shiftPositions(node: Nodes, at: number, delta: number): void {
  const { position } = node;
  if (position?.start.offset !== undefined && position.start.offset >= at) position.start.offset += delta;
  if (position?.end.offset !== undefined && position.end.offset >= at) position.end.offset += delta;
  if ("children" in node) for (const child of node.children as Nodes[]) shiftPositions(child, at, delta);
}

/**
 * `source` (whose parse is `tree`, its first child the block) with `edit` carried over,
 * the first form that `accepts` takes: the text as typed, then with its markup
 * characters escaped. Null when no place in the source fits.
 */
export function spliceTextEdit(source: string, tree: Root, edit: TextEdit, accepts: (text: string) => boolean): string | null {
  const found = targetOf(source, tree, edit);
  if (!found) return null;
  const { pieces, located } = found;
  const cache = new Map<TextLike, ReturnType<typeof spansOf>>();
  const froms = placesFor(source, pieces, edit.from, located, cache);
  const tos = edit.to === edit.from ? froms : placesFor(source, pieces, edit.to, located, cache);
  const forms = [edit.inserted];
  const escaped = edit.inserted.replace(inlineSyntax, "\\$&");
  if (escaped !== edit.inserted) forms.push(escaped);
  for (const from of froms) {
    for (const to of tos) {
      if (to < from) continue;
      for (const form of forms) {
        const text = source.slice(0, from) + form + source.slice(to);
        if (accepts(text)) return text;
      }
    }
  }
  // Text typed into a link whose text is its label (`[text]`, `[text][]`) changes the label;
  // the link keeps its definition written out in full, `[new text][text]`.
  const references = new Set(pieces.flatMap((piece) => piece.around).filter((node) => node.type === "linkReference" && node.referenceType !== "full"));
  for (const reference of references) {
    const range = located.get(reference);
    if (!range || reference.type !== "linkReference") continue;
    const textEnd = range.to - (reference.referenceType === "collapsed" ? 3 : 1);
    if (source[textEnd] !== "]") continue;
    const label = reference.label ?? source.slice(range.from + 1, textEnd);
    for (const from of froms) {
      for (const to of tos) {
        if (from <= range.from || to < from || to > textEnd) continue;
        for (const form of forms) {
          const text = `${source.slice(0, from)}${form}${source.slice(to, textEnd + 1)}[${label}]${source.slice(range.to)}`;
          if (accepts(text)) return text;
        }
      }
    }
  }
  return null;
}

/** The text blocks of an editor block, in order. */
function editorTextBlocks(block: ProseNode): ProseNode[] {
  if (block.isTextblock) return [block];
  const found: ProseNode[] = [];
  block.descendants((node) => {
    if (node.isTextblock) found.push(node);
    return !node.isTextblock;
  });
  return found;
}

/**
 * `source` (whose parse is `tree`, its first child the block `before`) with two of its text
 * blocks joined the way `after` shows them joined (Backspace at the start of the second):
 * what lies between the end of the first's text and the start of the second's is taken
 * out, so that every other byte stays. Null when `after` is no such join of `before`.
 */
export function joinTextBlocks(source: string, tree: Root, before: ProseNode, after: ProseNode): string | null {
  const old = editorTextBlocks(before);
  const next = editorTextBlocks(after);
  if (next.length !== old.length - 1) return null;
  let i = 0;
  while (i < next.length && next[i] === old[i]) i++;
  if (i >= next.length || next[i].type !== old[i].type || !next[i].content.eq(old[i].content.append(old[i + 1].content))) return null;
  for (let k = i + 1; k < next.length; k++) if (!next[k].eq(old[k + 1])) return null;
  const block = tree.children[0] as RootContent | undefined;
  if (!block) return null;
  const parsed: Array<Nodes | null> = [];
  textBlocksOf(block, parsed);
  if (parsed.length !== old.length) return null;
  const [first, second] = [parsed[i], parsed[i + 1]];
  const end = first && first.type !== "html" ? positionOf(first)?.to : undefined;
  const start = second && second.type !== "html" ? positionOf(second)?.from : undefined;
  if (end === undefined || start === undefined || start < end) return null;
  return source.slice(0, end) + source.slice(start);
}

/** Where a parsed text block's inline content starts and ends in the source; its own span when it has none. */
function contentSpan(block: Nodes): Range | null {
  const own = positionOf(block);
  if (!own || !("children" in block) || block.children.length === 0) return own;
  const first = positionOf(block.children[0] as Nodes);
  const last = positionOf(block.children.at(-1) as Nodes);
  return first && last ? { from: first.from, to: last.to } : null;
}

const topLevelText = (tree: Root): Nodes | null => {
  const block = tree.children[0] as RootContent | undefined;
  return block && (block.type === "paragraph" || block.type === "heading") ? block : null;
};

/**
 * Two top-level text blocks joined as Backspace at the start of the second joins them:
 * the first's bytes up to the end of its text, the spaces the editor shows at the join
 * (which the stored text cannot hold there), then the second's from the start of its
 * text, so that only what lay between the two texts goes; with it, where the second's text
 * starts in it. Null when either is no such block.
 */
export function joinTopLevelBlocks(first: string, firstTree: Root, second: string, secondTree: Root, spaces: string): { text: string; seam: number } | null {
  const [head, tail] = [topLevelText(firstTree), topLevelText(secondTree)];
  const end = head && contentSpan(head)?.to;
  const start = tail && contentSpan(tail)?.from;
  if (end == null || start == null) return null;
  const seam = end + spaces.length;
  return { text: first.slice(0, end) + spaces + second.slice(start), seam };
}

const splittable = new Set(["emphasis", "strong", "delete", "link", "linkReference"]);

/**
 * The ways of cutting `source` (one top-level text block, parsed as `tree`, shown as
 * `before`) in two where Enter split it into `first` and `second`, each half with its own
 * bytes: the places the parse gives for the split, innermost first. Spaces at the cut
 * are dropped (a line cannot start or end with them as shown); a second half that is a
 * heading gets the heading's marker.
 */
export function splitTopLevelBlock(source: string, tree: Root, before: ProseNode, first: ProseNode, second: ProseNode): Array<[string, string]> {
  if (!before.isTextblock || !first.isTextblock || !second.isTextblock) return [];
  if (first.content.size === 0 || second.content.size === 0 || !before.content.eq(first.content.append(second.content))) return [];
  const block = topLevelText(tree);
  if (!block) return [];
  const located: Located = new Map();
  const pieces = piecesOf(source, block, located);
  if (!pieces) return [];
  const marker = second.type.name === "heading" ? `${"#".repeat(Number(second.attrs.level) || 1)} ` : "";
  const lead = missingLead(before, tree);
  const pos = first.content.size - (lead ?? Infinity);
  if (!(pos > 0)) return [];
  // A cut at a line's end or start leaves that line ending to neither half.
  const cut = (at: number, close = "", open = "", rest = source.slice(at)): [string, string] => [
    source.slice(0, at).replace(/[ \t\r\n]+$/, "") + close,
    marker + open + rest.replace(/^[ \t\r\n]+/, ""),
  ];
  const cuts = placesFor(source, pieces, pos, located, new Map()).map((at) => cut(at));
  // A cut inside emphasis or a link's text closes it in the first half and opens it again in
  // the second; a link named by its text names its definition in full in both.
  const inside = pieces.find((piece) => piece.text && piece.from <= pos && pos < piece.to);
  const marks = inside?.around ?? [];
  if (inside?.text && marks.length > 0 && marks.every((mark) => splittable.has(mark.type))) {
    const at = boundaryIn(source, inside.text.node, inside.text.start + pos - inside.from, located, new Map());
    const edges = marks.map((mark) => {
      const [range, from, to] = [located.get(mark), located.get((mark as Parent).children[0] as Nodes), located.get((mark as Parent).children.at(-1) as Nodes)];
      if (!range || !from || !to) return null;
      const open = source.slice(range.from, from.from);
      if (mark.type !== "linkReference" || mark.referenceType === "full") return { open, close: source.slice(to.to, range.to), end: null };
      const label = `[${mark.label ?? source.slice(from.from, to.to)}]`;
      // The second half's `[text]` or `[text][]` becomes `[text][label]`.
      return { open, close: `]${label}`, end: { from: mark.referenceType === "collapsed" ? range.to - 2 : range.to, to: range.to, label } };
    });
    if (at !== null && edges.every((edge) => edge !== null)) {
      let rest = source.slice(at);
      const ends = edges.map((edge) => edge!.end).filter((end) => end !== null).sort((a, b) => b.from - a.from);
      for (const end of ends) rest = rest.slice(0, end.from - at) + end.label + rest.slice(end.to - at);
      cuts.push(cut(at, edges.map((edge) => edge!.close).reverse().join(""), edges.map((edge) => edge!.open).join(""), rest));
    }
  }
  return cuts;
}

/**
 * The spaces and line breaks at the start and end of a text block's text, a break as a
 * line ending; each character stands for one position of the block's content.
 */
export function edgeSpaces(node: ProseNode): { lead: string; trail: string } {
  const text = node.textBetween(0, node.content.size, undefined, (leaf) => (leaf.type.name === "hardbreak" ? "\n" : "\uFFFC"));
  const lead = /^[ \t\n]*/.exec(text)![0];
  return { lead, trail: text.length === lead.length ? "" : /[ \t\n]*$/.exec(text)![0] };
}

/**
 * `node` without the spaces and line breaks at the start and end of its text: a top-level
 * text block cannot hold them in Markdown, so its stored text shows it without them.
 */
export function withoutEdgeSpaces(node: ProseNode): ProseNode {
  if (!node.isTextblock || node.type.spec.code) return node;
  const { lead, trail } = edgeSpaces(node);
  return lead === "" && trail === "" ? node : node.cut(lead.length, Math.max(lead.length, node.content.size - trail.length));
}

// Attributes the editor keeps in step itself, which the Markdown does not hold as written.
const derived: Record<string, readonly string[]> = { heading: ["id"], list_item: ["label"] };

function sameAttrs(a: ProseNode, b: ProseNode, loose = false): boolean {
  const skip = derived[a.type.name] ?? [];
  return Object.keys(a.attrs).every(
    (key) => skip.includes(key) || (loose && key === "spread") || JSON.stringify(a.attrs[key]) === JSON.stringify(b.attrs[key]),
  );
}

/**
 * Whether two blocks show the same: same nodes, marks and text, apart from the attributes
 * the editor derives; with `loose`, also apart from whether lists are spread, which
 * follows from the blank lines the editor writes after items it split or joined, and
 * apart from empty cells at the end of a table row, which the editor fills in.
 */
export function sameBlock(a: ProseNode, b: ProseNode, loose = false): boolean {
  if (a === b) return true;
  if (a.type !== b.type || !sameAttrs(a, b, loose) || !Mark.sameSet(a.marks, b.marks)) return false;
  if (a.childCount !== b.childCount && !(loose && a.type.name === "table_row")) return false;
  if (a.isText) return a.text === b.text;
  for (let i = 0; i < Math.min(a.childCount, b.childCount); i++) if (!sameBlock(a.child(i), b.child(i), loose)) return false;
  // A row written short shows as one with empty cells at its end once its table is edited.
  const longer = a.childCount > b.childCount ? a : b;
  for (let i = Math.min(a.childCount, b.childCount); i < longer.childCount; i++) if (longer.child(i).textContent !== "") return false;
  return true;
}

const isBareLink = (text: string, href: unknown) => href === text || href === `http://${text}` || href === `mailto:${text}`;

/**
 * `node` without the links that are only an address written out in text. The parse makes
 * every such address a link, whatever escapes it holds, so text typed as an address reads
 * back as a link however it is stored.
 */
export function withoutBareLinks(node: ProseNode): ProseNode {
  if (node.isText) {
    const marks = node.marks.filter((mark) => !(mark.type.name === "link" && isBareLink(node.text!, mark.attrs.href)));
    return marks.length === node.marks.length ? node : node.mark(marks);
  }
  if (node.childCount === 0) return node;
  const children: ProseNode[] = [];
  let changed = false;
  node.forEach((child) => {
    const bare = withoutBareLinks(child);
    changed ||= bare !== child;
    children.push(bare);
  });
  return changed ? node.copy(Fragment.from(children)) : node;
}
