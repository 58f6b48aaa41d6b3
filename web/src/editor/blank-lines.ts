/**
 * Keeps the blank lines a writer leaves between top-level blocks across the
 * formatted view: stored text is expanded into `<br />` paragraphs for the
 * editor, and the editor's output for edited blocks is collapsed back into
 * blank lines.
 */
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import type { Html, Root, RootContent } from "mdast";

const emptyLineTag = "<br />";
const tagLinePattern = /^<br\s*\/?\s*>$/i;
const anyTagLinePattern = new RegExp(tagLinePattern.source, "im");
const fencePattern = /^(`{3,}|~{3,})/;
const gapPattern = /^[\t \r\n]*$/;

// The same dialect the editor parses with, so gaps fall where the editor sees them.
const parser = unified().use(remarkParse).use(remarkGfm).use(remarkMath);

/** CR LF when the text holds a CR LF pair anywhere, otherwise LF. */
function lineEndingOf(text: string): string {
  return text.includes("\r\n") ? "\r\n" : "\n";
}

function isTagLine(line: string): boolean {
  return tagLinePattern.test(line);
}

function isBlank(line: string): boolean {
  return line.trim() === "";
}

/**
 * Whether line `i` stands for an empty paragraph: a tag line with a blank line (or the
 * text's edge) on both sides. One next to text is a line break of the paragraph or
 * HTML block it touches, which Markdown reads it as.
 */
function isGapTag(lines: readonly string[], i: number): boolean {
  return isTagLine(lines[i]) && (i === 0 || isBlank(lines[i - 1])) && (i === lines.length - 1 || isBlank(lines[i + 1]));
}

/**
 * Walks `lines` as `collapseBlankLines` does, handing out each line of the result with
 * the index of the line it comes from (for a run's empty lines, the run's first line).
 * With `keepBlank`, a run of blank lines alone is handed out as it was written.
 */
function collapseLines(lines: readonly string[], keepBlank: boolean, emit: (line: string, from: number) => void): void {
  let fence: string | null = null;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (fence !== null) {
      emit(line, i);
      const trimmed = line.trim();
      if (trimmed.length >= 3 && [...trimmed].every((c) => c === fence)) fence = null;
      continue;
    }
    const opener = fencePattern.exec(line.trim());
    if (opener) {
      emit(line, i);
      fence = opener[1][0];
      continue;
    }
    if (!isBlank(line) && !isGapTag(lines, i)) {
      emit(line, i);
      continue;
    }
    const run = i;
    let tags = 0;
    let blanks = 0;
    while (i < lines.length && (isBlank(lines[i]) || isGapTag(lines, i))) {
      if (!isBlank(lines[i])) tags++;
      else blanks++;
      i++;
    }
    i--;
    if (tags === 0 && keepBlank) for (let k = run; k <= i; k++) emit(lines[k], k);
    else for (let k = 0; k < (tags > 0 ? tags : blanks); k++) emit("", run);
  }
}

/** The text without its one final line ending, split into lines; and whether it had that ending. */
function splitBody(text: string): { lines: string[]; finalEnding: boolean } {
  const finalEnding = text.endsWith("\n");
  const body = finalEnding ? text.slice(0, text.endsWith("\r\n") ? -2 : -1) : text;
  return { lines: body === "" ? [] : body.split(/\r?\n/), finalEnding };
}

/** Turns the formatted editor's output back into stored text: each run of `<br />` lines between blank lines becomes that many blank lines. */
export function collapseBlankLines(text: string): string {
  const ending = lineEndingOf(text);
  const { lines, finalEnding } = splitBody(text);
  const out: string[] = [];
  collapseLines(lines, false, (line) => out.push(line));
  const joined = out.join(ending);
  return finalEnding ? joined + ending : joined;
}

/**
 * An LF text with its runs of tag lines collapsed as `collapseBlankLines` does, so that a
 * `<br />` line from disk shows as the one blank line it stands for; blank lines alone stay
 * as written. Comes with the map from offsets in the result back to offsets in `text`.
 */
export function collapseForEditor(text: string): { text: string; toSource(offset: number): number } {
  // Most texts hold no tag line: they are shown as they are, at no cost on open.
  if (!anyTagLinePattern.test(text)) return { text, toSource: (offset) => offset };
  const { lines, finalEnding } = splitBody(text);
  const lineStarts: number[] = [];
  let start = 0;
  for (const line of lines) {
    lineStarts.push(start);
    start += line.length + 1;
  }
  // Where each line of the result starts, there and in `text`; within a line the two run together.
  const shownStarts: number[] = [];
  const sourceStarts: number[] = [];
  const out: string[] = [];
  let shown = 0;
  collapseLines(lines, true, (line, from) => {
    out.push(line);
    shownStarts.push(shown);
    sourceStarts.push(lineStarts[from]);
    shown += line.length + 1;
  });
  const collapsed = out.join("\n") + (finalEnding ? "\n" : "");
  shownStarts.push(collapsed.length);
  sourceStarts.push(text.length);
  const toSource = (offset: number): number => {
    let low = 0;
    let high = shownStarts.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (shownStarts[mid] <= offset) low = mid;
      else high = mid - 1;
    }
    return sourceStarts[low] + offset - shownStarts[low];
  };
  return { text: collapsed, toSource };
}

function countLineBreaks(text: string): number {
  // A CR LF pair holds one LF, so counting LF counts it once.
  let count = 0;
  for (const c of text) if (c === "\n") count++;
  return count;
}

/** A stretch of blank lines between top-level blocks (or before the first) that the editor shows as empty paragraphs. */
export interface Gap {
  start: number;
  end: number;
  count: number;
  leading: boolean;
}

/** Parses Markdown in the editor's dialect. */
export function parseMarkdown(text: string): Root {
  return parser.parse(text);
}

/** The top-level blocks of a parsed text that carry their offsets, in document order. */
export function topLevelBlocks(tree: Root): RootContent[] {
  return tree.children.filter((node) => node.position?.start.offset !== undefined);
}

/** The gaps of `text` (parsed as `blocks`) that become empty paragraphs: one per blank line. */
export function blankLineGaps(text: string, blocks: readonly RootContent[]): Gap[] {
  const gaps: Gap[] = [];
  if (blocks.length > 0) {
    const first = blocks[0].position!.start.offset!;
    const before = text.slice(0, first);
    if (first > 0 && countLineBreaks(before) > 0 && gapPattern.test(before)) {
      gaps.push({ start: 0, end: first, count: countLineBreaks(before), leading: true });
    }
  }
  for (let i = 0; i + 1 < blocks.length; i++) {
    const end = blocks[i].position?.end.offset;
    const start = blocks[i + 1].position?.start.offset;
    if (end === undefined || start === undefined || start <= end) continue;
    const between = text.slice(end, start);
    const count = Math.max(0, countLineBreaks(between) - 1);
    if (count > 0 && gapPattern.test(between)) gaps.push({ start: end, end: start, count, leading: false });
  }
  return gaps;
}

/** Writes the extra blank lines between top-level blocks (and before the first) as `<br />` paragraphs. */
export function expandBlankLines(text: string, gaps = blankLineGaps(text, topLevelBlocks(parseMarkdown(text)))): string {
  const ending = lineEndingOf(text);
  // Writing the parts in order gives the same text as replacing the gaps from the last one
  // backwards, without copying the whole text once per gap.
  const parts: string[] = [];
  let copied = 0;
  for (const gap of gaps) {
    parts.push(text.slice(copied, gap.start));
    parts.push(
      gap.leading
        ? (emptyLineTag + ending + ending).repeat(gap.count)
        : (ending + ending + emptyLineTag).repeat(gap.count) + ending + ending,
    );
    copied = gap.end;
  }
  parts.push(text.slice(copied));
  return parts.join("");
}

/**
 * The parse of `expandBlankLines(text, gaps)` made from `tree`, the parse of `text`:
 * its blocks with a `<br />` block per empty line in the gaps. The added blocks carry
 * no positions; the editor does not read them.
 */
export function expandBlankLinesInTree(tree: Root, gaps: readonly Gap[]): Root {
  if (gaps.length === 0) return tree;
  const emptyLines = (count: number): Html[] => Array.from({ length: count }, () => ({ type: "html", value: emptyLineTag }));
  const after = new Map(gaps.filter((gap) => !gap.leading).map((gap) => [gap.start, gap.count]));
  const children: RootContent[] = emptyLines(gaps.find((gap) => gap.leading)?.count ?? 0);
  for (const node of tree.children) {
    children.push(node);
    children.push(...emptyLines(after.get(node.position?.end.offset ?? -1) ?? 0));
  }
  return { ...tree, children };
}
