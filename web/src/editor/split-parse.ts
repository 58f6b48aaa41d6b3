/**
 * Parses a large text in pieces that can be read at the same time, and joins
 * them into the very tree the whole parse gives. A piece starts only where
 * the whole parse is sure to start a fresh top-level block; where that cannot
 * be made sure, the text is parsed whole.
 */
import type { Node, Root, RootContent } from "mdast";
import { normalizeLabel } from "./definition-labels";

/** One stretch of the text, read on its own. */
export interface Piece {
  from: number;
  to: number;
  /** Line breaks before `from`. */
  lines: number;
}

type Parse = (text: string) => Root | Promise<Root>;

const fenceOpen = /^ {0,3}(`{3,}|~{3,}|\${2,})(.*)$/;
const blank = /^[ \t]*$/;
// Blocks that run over blank lines to their own end, or to the end of the document.
const htmlOpen = [
  { open: /^ {0,3}<(?:script|pre|style|textarea)(?:[\s>]|$)/i, close: /<\/(?:script|pre|style|textarea)>/i },
  { open: /^ {0,3}<!--/, close: /-->/ },
  { open: /^ {0,3}<\?/, close: /\?>/ },
  { open: /^ {0,3}<![A-Za-z]/, close: />/ },
  { open: /^ {0,3}<!\[CDATA\[/, close: /\]\]>/ },
];

/**
 * Where pieces may start: offsets of lines at column 0 beginning with a letter, after a
 * blank line, outside any fenced code, math or HTML block the scan sees open. Such a
 * line cannot continue a list, quote, footnote, table or paragraph before it.
 */
export function safeStarts(text: string): number[] {
  const starts: number[] = [];
  let close: ((line: string) => boolean) | null = null;
  let previousBlank = false;
  let at = 0;
  while (at < text.length) {
    const end = text.indexOf("\n", at);
    const next = end < 0 ? text.length : end + 1;
    const line = text.slice(at, end < 0 ? text.length : end);
    if (close) {
      if (close(line)) close = null;
      previousBlank = false;
      at = next;
      continue;
    }
    const code = line.charCodeAt(0);
    const letter = (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
    if (letter && previousBlank && at > 0) starts.push(at);
    const fence = fenceOpen.exec(line);
    // A backtick fence's info may hold no backtick, a math fence's no dollar; otherwise it is text.
    if (fence && !(fence[1][0] !== "~" && fence[2].includes(fence[1][0]))) {
      const marker = fence[1];
      const closer = new RegExp(`^ {0,3}\\${marker[0]}{${marker.length},}[ \\t]*$`);
      close = (candidate) => closer.test(candidate);
    } else {
      const html = htmlOpen.find((kind) => kind.open.test(line));
      // The opening line may close the block itself.
      if (html && !html.close.test(line.replace(html.open, ""))) close = (candidate) => html.close.test(candidate);
    }
    previousBlank = blank.test(line);
    at = next;
  }
  return starts;
}

/** Cuts `text` into `count` pieces of about equal size at safe starts; fewer when there are not enough. */
export function cutPieces(text: string, count: number): Piece[] {
  const starts = safeStarts(text);
  const cuts: number[] = [];
  let k = 0;
  for (let i = 1; i < count; i++) {
    const wanted = Math.floor((text.length * i) / count);
    while (k < starts.length && starts[k] < wanted) k++;
    if (k >= starts.length) break;
    if (cuts.length === 0 || starts[k] > cuts[cuts.length - 1]) cuts.push(starts[k]);
  }
  return piecesAt(text, cuts);
}

/** The pieces of `text` that start at `cuts` (ascending line starts) and at 0. */
export function piecesAt(text: string, cuts: readonly number[]): Piece[] {
  const bounds = [0, ...cuts, text.length];
  const pieces: Piece[] = [];
  let lines = 0;
  for (let i = 0; i + 1 < bounds.length; i++) {
    pieces.push({ from: bounds[i], to: bounds[i + 1], lines });
    for (let j = bounds[i]; j < bounds[i + 1]; j++) if (text.charCodeAt(j) === 10) lines++;
  }
  return pieces;
}

interface Defined {
  label: string;
  footnote: boolean;
}

function walk(node: Node, visit: (node: Node) => void): void {
  visit(node);
  const children = (node as { children?: Node[] }).children;
  if (children) for (const child of children) walk(child, visit);
}

/** The definitions a tree holds (at any depth) from offset `from` on, by normalized label. */
function definitionsOf(tree: Root, from: number): Defined[] {
  const found: Defined[] = [];
  walk(tree, (node) => {
    if ((node.type === "definition" || node.type === "footnoteDefinition") && (node.position?.start.offset ?? 0) >= from) {
      const { label, identifier } = node as unknown as { label?: string; identifier: string };
      found.push({ label: normalizeLabel(label ?? identifier), footnote: node.type === "footnoteDefinition" });
    }
  });
  return found;
}

/** The labels a tree's references name, keyed as definitions are. */
function referencesOf(tree: Root): Set<string> {
  const found = new Set<string>();
  walk(tree, (node) => {
    if (node.type === "linkReference" || node.type === "imageReference" || node.type === "footnoteReference") {
      const { label, identifier } = node as unknown as { label?: string; identifier: string };
      found.add(`${node.type === "footnoteReference"}${normalizeLabel(label ?? identifier)}`);
    }
  });
  return found;
}

/**
 * The definitions written in front of a piece so its references read as in the whole text.
 * Only whether a label is defined counts: a reference node does not carry its target.
 */
function preamble(definitions: readonly Defined[]): string {
  return definitions.map(({ label, footnote }) => `[${footnote ? "^" : ""}${label.replace(/^\^/, "")}]: #\n\n`).join("");
}

function shift(node: Node, offset: number, lines: number): void {
  walk(node, (each) => {
    const position = each.position;
    if (!position) return;
    for (const point of [position.start, position.end]) {
      point.line += lines;
      if (point.offset !== undefined) point.offset += offset;
    }
  });
}

/** A piece (not the last) reads as in the whole text when its last block ends before its final blank line. */
function closesInside(text: string, piece: Piece, before: number, tree: Root): boolean {
  const last = tree.children[tree.children.length - 1];
  if (!last) return true;
  const end = last.position?.end.offset;
  if (end === undefined) return false;
  const rest = text.slice(piece.from + Math.max(0, end - before), piece.to);
  return blank.test(rest.replace(/\n/g, "")) && rest.split("\n").length >= 3;
}

/**
 * Reads `pieces` of `text` with `parse` (which may run elsewhere, all at once) and joins
 * them into the whole text's tree; null when the pieces cannot be shown to read as the
 * whole text does.
 */
export async function parsePieces(text: string, pieces: readonly Piece[], parse: Parse): Promise<Root | null> {
  // Definitions apply to the whole text. Each piece is read with the labels it names that look
  // defined anywhere; once all are read, a piece whose guess was wrong reads again with the right ones.
  const key = (each: Defined) => `${each.footnote}${each.label}`;
  const written = new Map<string, Defined>();
  for (const match of text.matchAll(/\[(\^?)((?:[^\\[\]]|\\[\s\S]){1,999})\]:/g)) {
    const each = { label: normalizeLabel(match[2]), footnote: match[1] === "^" };
    if (each.label !== "") written.set(key(each), each);
  }
  const named = pieces.map((piece) => normalizeLabel(text.slice(piece.from, piece.to)));
  const namedIn = (i: number, list: Iterable<Defined>) => [...list].filter((each) => named[i].includes(each.label));
  const read = async (i: number, definitions: readonly Defined[]) => {
    const before = preamble(definitions);
    return { tree: await parse(before + text.slice(pieces[i].from, pieces[i].to)), before, given: new Set(definitions.map(key)) };
  };
  const first = await Promise.all(pieces.map((_, i) => read(i, namedIn(i, written.values()))));
  for (let i = 0; i + 1 < pieces.length; i++) if (!closesInside(text, pieces[i], first[i].before.length, first[i].tree)) return null;
  const own = first.map(({ tree, before }) => definitionsOf(tree, before.length));
  const all = new Map<string, Defined>();
  for (const list of own) for (const each of list) all.set(key(each), each);
  const trees = await Promise.all(
    first.map(async (got, i) => {
      const mine = new Set(own[i].map(key));
      const wanted = namedIn(i, all.values()).filter((each) => !mine.has(key(each)));
      // A label given that the text does not define is harmless while nothing in the piece refers to it.
      const used = referencesOf(got.tree);
      const right = wanted.every((each) => got.given.has(key(each))) && [...got.given].every((label) => all.has(label) || !used.has(label));
      return right ? got : read(i, wanted);
    }),
  );
  const children: RootContent[] = [];
  trees.forEach(({ tree, before }, i) => {
    const beforeLines = before.split("\n").length - 1;
    for (const node of tree.children) {
      if ((node.position?.start.offset ?? 0) < before.length) continue;
      shift(node, pieces[i].from - before.length, pieces[i].lines - beforeLines);
      children.push(node);
    }
  });
  const end = trees[trees.length - 1].tree.position?.end;
  const lastLines = pieces[pieces.length - 1].lines - (trees[trees.length - 1].before.split("\n").length - 1);
  return {
    type: "root",
    children,
    position: {
      start: { line: 1, column: 1, offset: 0 },
      end: end ? { line: end.line + lastLines, column: end.column, offset: text.length } : { line: 1, column: 1, offset: 0 },
    },
  };
}

/** Parses `text` in up to `count` pieces read at once by `parse`, or whole where it cannot be cut safely. */
export async function parseSplit(text: string, count: number, parse: Parse): Promise<Root> {
  const pieces = cutPieces(text, count);
  if (pieces.length > 1) {
    const joined = await parsePieces(text, pieces, parse);
    if (joined) return joined;
  }
  return parse(text);
}
