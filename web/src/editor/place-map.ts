/**
 * Carries a caret between the stored text and the formatted editor's document.
 * The user's words appear verbatim on both sides while markup appears only in
 * the stored text, so a caret is found again by the run of plain characters
 * around it and by which occurrence of that run it sits in; no parse is made,
 * which keeps a view switch cheap at any size.
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

/** The document's text in order, one "\n" before each text block, and the way back to positions. */
export interface DocumentText {
  text: string;
  /** The document position of an index into `text`. */
  positionAt(index: number): number;
  /** The index into `text` of a document position. */
  indexAt(position: number): number;
}

// Characters the stored text may write as markup, escapes or entities; they end a run.
const markupOrBreak = /[\s*_`[\]<>\\&!#|~^{}$\uFFFC]/;
const isPlain = (char: string) => char === " " || !markupOrBreak.test(char);
const isWordChar = (char: string) => /[\p{L}\p{N}]/u.test(char);
// How far a run reaches on each side of the caret.
const runReach = 48;
// How far a caret outside any run looks for the nearest one.
const seekReach = 400;

/** The text of `doc` with a map between its indices and document positions. */
export function documentText(doc: ProseNode): DocumentText {
  const parts: string[] = [];
  // For each piece: where it starts in the text, at which position, and how many positions it spans.
  const indices: number[] = [];
  const positions: number[] = [];
  const spans: number[] = [];
  let length = 0;
  const mark = (position: number, span: number) => {
    indices.push(length);
    positions.push(position);
    spans.push(span);
  };
  const add = (piece: string) => {
    parts.push(piece);
    length += piece.length;
  };
  doc.descendants((node, position) => {
    if (node.isTextblock) {
      // The start of the block's content is marked after its "\n", so an empty block has a place too.
      add("\n");
      mark(position + 1, 0);
    } else if (node.isText) {
      mark(position, node.text!.length);
      add(node.text!);
    } else if (node.isInline) {
      mark(position, 1);
      add("\uFFFC");
    } else if (node.isLeaf) add("\n");
    return true;
  });
  const text = parts.join("");
  // The last entry at or before `value` in a sorted list.
  const floor = (list: number[], value: number) => {
    let low = 0;
    let high = list.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (list[mid] <= value) low = mid;
      else high = mid - 1;
    }
    return low;
  };
  return {
    text,
    positionAt(index) {
      if (positions.length === 0) return 0;
      const at = floor(indices, index);
      return positions[at] + Math.min(Math.max(index - indices[at], 0), spans[at]);
    },
    indexAt(position) {
      if (positions.length === 0) return 0;
      const at = floor(positions, position);
      return indices[at] + Math.min(Math.max(position - positions[at], 0), spans[at]);
    },
  };
}

/** The run of plain characters around `at` (spaces trimmed at its ends), as [from, to). */
function runAround(text: string, at: number, accepts: (char: string) => boolean): [number, number] {
  let from = at;
  let to = at;
  while (from > 0 && at - from < runReach && accepts(text[from - 1])) from--;
  while (to < text.length && to - at < runReach && accepts(text[to])) to++;
  while (from < to && text[from] === " ") from++;
  while (to > from && text[to - 1] === " ") to--;
  return [from, to];
}

/** Every index at which `piece` occurs in `text`. */
function occurrences(text: string, piece: string): number[] {
  const found: number[] = [];
  for (let at = text.indexOf(piece); at >= 0; at = text.indexOf(piece, at + 1)) found.push(at);
  return found;
}

/** A caret at `at` moved to the nearest plain character, when it sits in markup or between lines. */
function nearestPlain(text: string, at: number): number {
  for (let step = 0; step <= seekReach; step++) {
    if (at + step < text.length && isPlain(text[at + step]) && text[at + step] !== " ") return at + step;
    if (at - step - 1 >= 0 && isPlain(text[at - step - 1]) && text[at - step - 1] !== " ") return at - step;
  }
  return at;
}

// How much text on each side of a run tells its occurrences apart.
const contextReach = 240;
const skeleton = (text: string) => text.replace(/[^\p{L}\p{N}]+/gu, "");

function commonPrefix(a: string, b: string): number {
  let n = 0;
  while (n < a.length && n < b.length && a[n] === b[n]) n++;
  return n;
}

function commonSuffix(a: string, b: string): number {
  let n = 0;
  while (n < a.length && n < b.length && a[a.length - 1 - n] === b[b.length - 1 - n]) n++;
  return n;
}

/**
 * The index in `to` of the caret at `at` in `from`: the same offset into the same
 * occurrence of the plain run around it. Where the run occurs a different number of
 * times on the two sides (a word inside an address, say), the occurrence whose
 * surrounding words agree most is taken, the nearest relative place breaking ties;
 * without any occurrence, the same relative place.
 */
export function carryIndex(from: string, at: number, to: string): number {
  const [runStart, runEnd] = runAround(from, at, isPlain);
  const caret = runStart === runEnd ? nearestPlain(from, at) : at;
  for (const accepts of [isPlain, isWordChar]) {
    const [start, end] = runAround(from, caret, accepts);
    if (start === end) continue;
    const piece = from.slice(start, end);
    const there = occurrences(to, piece);
    if (there.length === 0) continue;
    const here = occurrences(from, piece);
    const rank = here.indexOf(start);
    let target = there[rank];
    if (here.length !== there.length || rank < 0) {
      const before = skeleton(from.slice(Math.max(0, start - contextReach), start));
      const after = skeleton(from.slice(end, end + contextReach));
      const place = start / from.length;
      let best = -1;
      let bestDistance = Infinity;
      for (const index of there) {
        const score =
          commonSuffix(before, skeleton(to.slice(Math.max(0, index - contextReach), index))) +
          commonPrefix(after, skeleton(to.slice(index + piece.length, index + piece.length + contextReach)));
        const distance = Math.abs(index / to.length - place);
        if (score > best || (score === best && distance < bestDistance)) {
          best = score;
          bestDistance = distance;
          target = index;
        }
      }
    }
    return target + Math.min(Math.max(caret - start, 0), end - start);
  }
  return from.length === 0 ? 0 : Math.min(Math.round((at / from.length) * to.length), to.length);
}

/** The offset in the stored text `markdown` of the document position `position`. */
export function sourceOffsetOf(doc: ProseNode, position: number, markdown: string): number {
  const shown = documentText(doc);
  return carryIndex(shown.text, shown.indexAt(position), markdown);
}

/** The document position of the offset `offset` in the stored text `markdown`. */
export function documentPositionOf(doc: ProseNode, markdown: string, offset: number): number {
  const shown = documentText(doc);
  return shown.positionAt(carryIndex(markdown, Math.min(Math.max(offset, 0), markdown.length), shown.text));
}
