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

/** Turns the formatted editor's output back into stored text: each run of `<br />` lines becomes that many blank lines. */
export function collapseBlankLines(text: string): string {
  const ending = lineEndingOf(text);
  const finalEnding = text.endsWith("\n");
  const body = finalEnding ? text.slice(0, text.endsWith("\r\n") ? -2 : -1) : text;
  const lines = body === "" ? [] : body.split(/\r?\n/);
  const out: string[] = [];
  let fence: string | null = null;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (fence !== null) {
      out.push(line);
      const trimmed = line.trim();
      if (trimmed.length >= 3 && [...trimmed].every((c) => c === fence)) fence = null;
      continue;
    }
    const opener = fencePattern.exec(line.trim());
    if (opener) {
      out.push(line);
      fence = opener[1][0];
      continue;
    }
    if (!isBlank(line) && !isTagLine(line)) {
      out.push(line);
      continue;
    }
    let tags = 0;
    let blanks = 0;
    while (i < lines.length && (isBlank(lines[i]) || isTagLine(lines[i]))) {
      if (isTagLine(lines[i])) tags++;
      else blanks++;
      i++;
    }
    i--;
    const count = tags > 0 ? tags : blanks;
    for (let k = 0; k < count; k++) out.push("");
  }
  const joined = out.join(ending);
  return finalEnding ? joined + ending : joined;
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
