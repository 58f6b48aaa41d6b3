/**
 * Cuts a stored text into what the formatted editor is given and the source
 * slices its blocks came from, so that blocks the user leaves alone can be
 * written back byte for byte.
 */
import type { Definition, Parent, Root, RootContent } from "mdast";
import { toString } from "mdast-util-to-string";
import { blankLineGaps, collapseForEditor, expandBlankLines, expandBlankLinesInTree, parseMarkdown, topLevelBlocks } from "./blank-lines";

/**
 * One stretch of the stored text in document order: a gap (blank lines between
 * blocks, shown as that many empty paragraphs) or one top-level block.
 */
export interface SourceUnit {
  kind: "gap" | "block";
  /** Where the stretch lies in the stored text. */
  from: number;
  to: number;
  /** How many top-level editor nodes it should become. */
  nodes: number;
  /** The parsed block's type, for blocks. */
  type?: string;
  /** The block's text without markup and white space, to recognise its editor node. */
  signature?: string;
  /** Link definitions written inside the block (in its list items or quotations), each as it reads on its own. */
  definitions?: string[];
}

/** The stored text laid out for the formatted editor. */
export interface SourceLayout {
  source: string;
  /** CR LF when the text holds a CR LF pair anywhere, otherwise LF: used for blocks written anew. */
  ending: string;
  /** A leading byte-order mark, kept in front of everything. */
  prefix: string;
  /** The front matter including its closing line's ending, or null. */
  frontMatter: { from: number; to: number; value: string } | null;
  units: SourceUnit[];
  /** What the editor starts from: LF endings, front matter as a yaml code block, blank lines as empty paragraphs. */
  editorText: string;
}

const frontMatterOpen = /^---[ \t]*\r?\n/;
const frontMatterClose = /^(?:---|\.\.\.)[ \t]*$/;

/** Text of a parsed block as the editor's node shows it, without white space (which the editor may reflow). */
export function blockSignature(node: RootContent): string {
  return toString(node, { includeImageAlt: false, includeHtml: false }).replace(/\s+/g, "");
}

function findFrontMatter(text: string, start: number): SourceLayout["frontMatter"] {
  const open = frontMatterOpen.exec(text.slice(start, start + 8));
  if (!open) return null;
  let lineStart = start + open[0].length;
  // As the common tools read it: an opening rule with a blank line after it starts the
  // document with a rule (slides, sections), not with metadata.
  const firstEnd = text.indexOf("\n", lineStart);
  if (text.slice(lineStart, firstEnd < 0 ? text.length : firstEnd).trim() === "") return null;
  while (lineStart <= text.length) {
    const lineEnd = text.indexOf("\n", lineStart);
    const end = lineEnd < 0 ? text.length : lineEnd;
    const line = text.slice(lineStart, end).replace(/\r$/, "");
    if (frontMatterClose.test(line)) {
      const value = text.slice(start + open[0].length, lineStart).replace(/\r\n/g, "\n").replace(/\n$/, "");
      return { from: start, to: lineEnd < 0 ? end : lineEnd + 1, value };
    }
    if (lineEnd < 0) return null;
    lineStart = lineEnd + 1;
  }
  return null;
}

// Blocks that may hold link definitions of their own.
const definitionHolders = new Set(["list", "listItem", "blockquote", "footnoteDefinition"]);

/**
 * The link definitions written inside `block`, each given by `take` with the number of
 * quotations around it; the editor shows none of them, yet links anywhere use them.
 */
export function innerDefinitions<T>(block: RootContent, take: (node: Definition, quotes: number) => T): T[] {
  const found: T[] = [];
  const walk = (node: Parent, quotes: number) => {
    for (const child of node.children) {
      if (child.type === "definition") found.push(take(child, quotes));
      else if (definitionHolders.has(child.type)) walk(child as Parent, quotes + (child.type === "blockquote" ? 1 : 0));
    }
  };
  if (definitionHolders.has(block.type)) walk(block as Parent, block.type === "blockquote" ? 1 : 0);
  return found;
}

/** A fence longer than any backtick run that starts a line of `value`. */
function fenceFor(value: string): string {
  let longest = 2;
  for (const match of value.matchAll(/^ {0,3}(`{3,})/gm)) longest = Math.max(longest, match[1].length);
  return "`".repeat(longest + 1);
}

/** The text of `source` the layout parses: the body after front matter, with LF endings and tag lines collapsed. */
function shownBody(source: string) {
  const ending = source.includes("\r\n") ? "\r\n" : "\n";
  const prefix = source.startsWith("\uFEFF") ? "\uFEFF" : "";
  const frontMatter = findFrontMatter(source, prefix.length);
  const bodyStart = frontMatter ? frontMatter.to : prefix.length;
  const body = source.slice(bodyStart);

  // The editor and the parser see LF endings; each removed CR is remembered to map offsets back.
  const removed: number[] = [];
  const lf = body.replace(/\r\n/g, (_match, offset: number) => {
    removed.push(offset - removed.length);
    return "\n";
  });
  const lfToSource = (offset: number): number => {
    let low = 0;
    let high = removed.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (removed[mid] < offset) low = mid + 1;
      else high = mid;
    }
    return bodyStart + offset + low;
  };

  // Blank and tag lines from disk are shown as the editor's own would be: one empty paragraph per blank line.
  const shown = collapseForEditor(lf);
  return { ending, prefix, frontMatter, text: shown.text, toSource: (offset: number) => lfToSource(shown.toSource(offset)) };
}

/** The text `layoutSource(source)` parses, so the parse can be made ahead (elsewhere) and handed in. */
export function layoutParseText(source: string): string {
  return shownBody(source).text;
}

/**
 * Lays out `source` for the formatted editor; with it comes the parse of the editor's
 * text made from the layout's own (so the editor need not parse again) and the text
 * its positions point into, or null where that cannot be made. `parsed`, when given,
 * is the parse of `layoutParseText(source)`.
 */
export function layoutSource(source: string, parsed?: Root): { layout: SourceLayout; tree: { root: Root; text: string } | null } {
  const { ending, prefix, frontMatter, text, toSource } = shownBody(source);

  const tree = parsed ?? parseMarkdown(text);
  const blocks = topLevelBlocks(tree);
  const gaps = blankLineGaps(text, blocks);
  const empties = new Map<number, number>();
  for (const gap of gaps) empties.set(gap.end, gap.count);

  // A definition's later lines lose the markers and indentation of the blocks around it.
  const definitionText = (node: Definition, quotes: number) => {
    const [first, ...rest] = source.slice(toSource(node.position!.start.offset!), toSource(node.position!.end.offset!)).split("\n");
    const markers = new RegExp(`^(?:[ \\t]*>){0,${quotes}}[ \\t]*`);
    return [first, ...rest.map((line) => line.replace(markers, ""))].join("\n");
  };

  const units: SourceUnit[] = [];
  let previousEnd = 0;
  for (const block of blocks) {
    const parsedStart = block.position!.start.offset!;
    const end = block.position!.end.offset ?? parsedStart;
    let start = parsedStart;
    // The block's indentation belongs to it, so it stays when a neighbour is rewritten.
    while (start > previousEnd && (text[start - 1] === " " || text[start - 1] === "\t")) start--;
    units.push({ kind: "gap", from: toSource(previousEnd), to: toSource(start), nodes: empties.get(parsedStart) ?? 0 });
    units.push({
      kind: "block",
      from: toSource(start),
      to: toSource(end),
      nodes: block.type === "definition" ? 0 : 1,
      type: block.type,
      signature: blockSignature(block),
      definitions: innerDefinitions(block, definitionText),
    });
    previousEnd = end;
  }
  units.push({ kind: "gap", from: toSource(previousEnd), to: source.length, nodes: 0 });

  let editorText = expandBlankLines(text, gaps);
  if (frontMatter) {
    const fence = fenceFor(frontMatter.value);
    editorText = `${fence}yaml\n${frontMatter.value}${frontMatter.value ? "\n" : ""}${fence}\n\n${editorText}`;
  }
  const layout = { source, ending, prefix, frontMatter, units, editorText };
  // Front matter comes before everything as a code block; otherwise the editor's text
  // differs from the parsed one only by the empty lines added in the gaps.
  return { layout, tree: frontMatter ? null : { root: expandBlankLinesInTree(tree, gaps), text } };
}
