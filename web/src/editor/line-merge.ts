/**
 * A block changed in its structure (a new mark, a new list item) is written
 * by the editor, but only the lines that writing changed replace the block's
 * own: the editor's writing of the block before and after the edit shows which
 * lines differ, and every other line keeps the user's bytes.
 */

const bulletLine = /^([*+-])([ \t]+)(?=\S)/;
const orderedLine = /^(\d{1,9})([.)])([ \t]+)(?=\S)/;

/** How the block's own list items are written: indentation, bullet or delimiter, and the spaces after it. */
interface ListStyle {
  indent: string;
  bullet: string | null;
  delimiter: string | null;
  spacing: string;
}

function listStyleOf(line: string): ListStyle | null {
  const indent = /^[ \t]*/.exec(line)![0];
  const rest = line.slice(indent.length);
  const bullet = bulletLine.exec(rest);
  if (bullet) return { indent, bullet: bullet[1], delimiter: null, spacing: bullet[2] };
  const ordered = orderedLine.exec(rest);
  if (ordered) return { indent, bullet: null, delimiter: ordered[2], spacing: ordered[3] };
  return null;
}

/**
 * Lines the editor wrote for list items, in the block's own style: each marker line takes
 * the marker, spacing and indentation of the block's own items at its depth (`styleFor`).
 */
function restyle(lines: readonly string[], styleFor: (line: string) => ListStyle | null): string[] {
  let shift = 0;
  return lines.map((line) => {
    const written = /^[ \t]*(?:[*+-]|(\d{1,9})[.)]) /.exec(line);
    const style = written ? styleFor(line) : null;
    if (written && style) {
      const marker = written[1] === undefined ? style.bullet : style.delimiter && `${written[1]}${style.delimiter}`;
      const head = style.indent + marker + style.spacing;
      shift = head.length - written[0].length;
      return head + line.slice(written[0].length);
    }
    // Lines inside an item move with its content.
    if (line.trim() === "") return line;
    return shift > 0 ? " ".repeat(shift) + line : line.slice(Math.min(-shift, /^ */.exec(line)![0].length));
  });
}

const delimiterRow = /^[ \t]*\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*\r?$/;

/** A table row's cells as written, with the pipes around them dropped; a pipe escaped stays in its cell. */
function cellsOf(line: string): string[] {
  const parts = line.replace(/\r$/, "").split(/(?<!\\)\|/);
  if (parts.length > 1 && parts[0].trim() === "") parts.shift();
  if (parts.length > 1 && parts.at(-1)!.trim() === "") parts.pop();
  return parts;
}

/**
 * The rows of a table (`lines`, row for row with `old`) whose cells the editor writes
 * differently after the edit (`next`) get those cells alone, each in its own padding; the
 * editor pads every row to its widest cell, so other rows and cells keep the user's bytes.
 * Null when the rows or cells do not pair up.
 */
function mergeTableRows(lines: readonly string[], old: readonly string[], next: readonly string[]): string | null {
  if (old.length !== next.length) return null;
  const merged: string[] = [];
  for (let k = 0; k < lines.length; k++) {
    const [own, was, now] = [cellsOf(lines[k]), cellsOf(old[k]), cellsOf(next[k])];
    if (was.length !== now.length || own.length !== was.length) return null;
    const outer = /^[ \t]*\|/.exec(lines[k])?.[0] ?? "";
    // The delimiter row's dashes follow the widths.
    const same = (a: string, b: string) => (k === 1 ? a.trim().replace(/-+/g, "-") === b.trim().replace(/-+/g, "-") : a.trim() === b.trim());
    const cells = own.map((cell, c) => {
      if (same(was[c], now[c])) return cell;
      const [, lead, trail] = /^([ \t]*)[^]*?([ \t]*)$/.exec(cell)!;
      return `${lead}${now[c].trim()}${trail}`;
    });
    const written = outer + cells.join("|");
    merged.push(written + lines[k].slice(outer.length + own.join("|").length));
  }
  return merged.join("\n");
}

/**
 * `source` (a block's stored text) with the lines that differ between `before` and
 * `after` (the editor's writing of the block before and after an edit) replaced by
 * those of `after`; null when `source` and `before` do not have a line for a line.
 * List items taken from `after` keep the block's own markers and spacing.
 */
export function mergeChangedLines(source: string, before: string, after: string, ending: string): string | null {
  const lines = source.split("\n");
  const old = before.split("\n");
  const next = after.split("\n");
  if (lines.length !== old.length) return null;
  if (lines.length > 1 && delimiterRow.test(lines[1]) && lines[0].includes("|")) return mergeTableRows(lines, old, next);
  let head = 0;
  while (head < old.length && head < next.length && old[head] === next[head]) head++;
  let tail = 0;
  while (tail < old.length - head && tail < next.length - head && old[old.length - 1 - tail] === next[next.length - 1 - tail]) tail++;
  let middle = next.slice(head, next.length - tail);
  if (listStyleOf(lines[0])) {
    // The block's own item nearest to the change, of the same kind at the same depth as the editor wrote it.
    const near = [...Array.from({ length: head }, (_, k) => head - 1 - k), ...Array.from({ length: tail }, (_, k) => old.length - tail + k)];
    middle = restyle(middle, (line) => {
      const written = listStyleOf(line);
      for (const k of near) {
        const editor = listStyleOf(old[k]);
        const own = listStyleOf(lines[k]);
        if (editor && own && editor.indent === written?.indent && (editor.bullet === null) === (written.bullet === null) && (own.bullet === null) === (written.bullet === null)) return own;
      }
      return null;
    });
  }
  // Each line but the block's last ends as the block's own lines do.
  const crlf = lines.length > 1 ? lines[0].endsWith("\r") : ending === "\r\n";
  const count = head + middle.length + tail;
  middle = middle.map((line, k) => (crlf && head + k < count - 1 ? `${line}\r` : line));
  const kept = lines.slice(lines.length - tail);
  if (tail === 0 && head > 0 && middle.length === 0) lines[head - 1] = lines[head - 1].replace(/\r$/, "");
  return [...lines.slice(0, head), ...middle, ...kept].join("\n");
}
