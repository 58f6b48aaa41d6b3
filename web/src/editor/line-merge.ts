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
  if (old.length !== next.length) return mergeTableRowCount(lines, old, next);
  if (cellsOf(old[0]).length !== cellsOf(next[0]).length) return mergeTableColumns(lines, old, next);
  const merged: string[] = [];
  for (let k = 0; k < lines.length; k++) {
    // A row the edit left alone keeps its bytes, whatever cells it writes out.
    if (sameRow(old[k], next[k], k === 1)) {
      merged.push(lines[k]);
      continue;
    }
    const own = cellsOf(lines[k]);
    const [was, now] = sameWidth(cellsOf(old[k]), cellsOf(next[k]));
    if (!sameOrShort(own, was)) return null;
    const outer = /^[ \t]*\|/.exec(lines[k])?.[0] ?? "";
    // The delimiter row's dashes follow the widths.
    const same = (a: string, b: string) => (k === 1 ? a.trim().replace(/-+/g, "-") === b.trim().replace(/-+/g, "-") : a.trim() === b.trim());
    const cells = own.map((cell, c) => {
      if (same(was[c], now[c])) return cell;
      const [, lead, trail] = /^([ \t]*)[^]*?([ \t]*)$/.exec(cell)!;
      return `${lead}${now[c].trim()}${trail}`;
    });
    // A short row gets its cells filled in up to the last one that now holds text.
    let filled = now.length;
    while (filled > own.length && now[filled - 1].trim() === "") filled--;
    for (let c = own.length; c < filled; c++) cells.push(styledCell(now[c].trim(), c, [], own));
    const written = outer + cells.join("|");
    merged.push(written + lines[k].slice(outer.length + own.join("|").length));
  }
  return merged.join("\n");
}

/**
 * Two rows' cells with the shorter filled up with empty cells: a row may be written short,
 * and the editor's tables fill such rows in once they are edited.
 */
function sameWidth(a: readonly string[], b: readonly string[]): [string[], string[]] {
  const width = Math.max(a.length, b.length);
  const fill = (cells: readonly string[]) => [...cells, ...Array<string>(width - cells.length).fill("")];
  return [fill(a), fill(b)];
}

/** Whether a row as written (`own`) holds the cells the editor writes (`was`), or fewer where the rest are empty. */
const sameOrShort = (own: readonly string[], was: readonly string[]) =>
  own.length <= was.length && was.slice(own.length).every((cell) => cell.trim() === "");

/** Whether two writings of a table row hold the same cells; the delimiter row's dashes follow the widths. */
const sameRow = (a: string, b: string, delimiter: boolean) => {
  const [x, y] = sameWidth(cellsOf(a), cellsOf(b));
  const norm = (cell: string) => (delimiter ? cell.trim().replace(/-+/g, "-") : cell.trim());
  return x.length === y.length && x.every((cell, c) => norm(cell) === norm(y[c]));
};

/** The parts of a row as written: what comes before its first cell, its cells, and what follows the last. */
function rowParts(line: string): { before: string; cells: string[]; after: string } {
  const bare = line.replace(/\r$/, "");
  const cells = cellsOf(bare);
  const before = /^[ \t]*\|/.exec(bare)?.[0] ?? "";
  return { before, cells, after: bare.slice(before.length + cells.join("|").length) };
}

/**
 * A cell holding `content` (as the editor wrote it, trimmed) in the style of the table's own
 * cells of that column: their spaces around the text, and their width when every row of
 * `rows` pads the column to the same one.
 */
function styledCell(content: string, column: number, rows: ReadonlyArray<readonly string[]>, near: readonly string[]): string {
  const own = near[Math.min(column, near.length - 1)] ?? " ";
  const lead = own.trim() === "" ? " " : /^[ \t]*/.exec(own)![0];
  const trail = own.trim() === "" ? " " : /[ \t]*$/.exec(own)![0];
  const widths = new Set(rows.map((cells) => cells[column]?.length));
  const cell = lead + content;
  if (widths.size === 1 && rows.length > 1 && trail.length > 0 && cell.length + Math.min(trail.length, 1) <= own.length) return cell.padEnd(own.length);
  // Unpadded, the text gets as much space after it as before, if its neighbour has any.
  return cell + (trail === "" ? "" : lead || trail);
}

/** Lines joined again, each but the last ending as the block's lines do. */
function joinRows(rows: string[], crlf: boolean): string {
  return rows.map((row, k) => (k < rows.length - 1 ? (crlf && !row.endsWith("\r") ? `${row}\r` : row) : row.replace(/\r$/, ""))).join("\n");
}

/**
 * Rows put in or taken out: the rows the editor writes the same before and after keep the
 * user's bytes; a new row takes the pipes, spaces and padding of the row next to it.
 */
function mergeTableRowCount(lines: readonly string[], old: readonly string[], next: readonly string[]): string | null {
  const own = lines.map((line) => rowParts(line));
  if (own.some((row, k) => !sameOrShort(row.cells, cellsOf(old[k])))) return null;
  let head = 0;
  while (head < old.length && head < next.length && sameRow(old[head], next[head], head === 1)) head++;
  let tail = 0;
  while (tail < old.length - head && tail < next.length - head && sameRow(old[old.length - 1 - tail], next[next.length - 1 - tail], false)) tail++;
  // The header and delimiter rows are the table's own; only body rows come and go.
  if (head < 2) return null;
  const near = own[head - 1 >= 2 ? head - 1 : own.length > 2 ? 2 : 0];
  const body = own.slice(2).map((row) => row.cells);
  const added = next.slice(head, next.length - tail).map((line) => {
    const cells = cellsOf(line).map((cell, c) => styledCell(cell.trim(), c, body.length > 0 ? body : [near.cells], near.cells));
    // Without outer pipes an empty first or last cell would not count as a cell.
    if (!near.before.includes("|") && (cells[0].trim() === "" || cells.at(-1)!.trim() === "")) return `|${cells.join("|")}|`;
    return near.before + cells.join("|") + near.after;
  });
  const crlf = lines.length > 1 && lines[0].endsWith("\r");
  return joinRows([...lines.slice(0, head), ...added, ...lines.slice(lines.length - tail)], crlf);
}

/**
 * A column put in or taken out: every row keeps its other cells' bytes; a new cell takes the
 * spaces and padding of the cells beside it. Null when no one column explains the change.
 */
function mergeTableColumns(lines: readonly string[], old: readonly string[], next: readonly string[]): string | null {
  const was = old.map((line) => cellsOf(line).map((cell) => cell.trim()));
  const now = next.map((line) => cellsOf(line).map((cell) => cell.trim()));
  const [shorter, longer] = was[0].length < now[0].length ? [was, now] : [now, was];
  if (longer[0].length !== shorter[0].length + 1) return null;
  const norm = (cell: string, row: number) => (row === 1 ? cell.replace(/-+/g, "-") : cell);
  const column = Array.from({ length: longer[0].length }, (_, k) => k).find((k) =>
    longer.every((cells, r) => cells.length === shorter[r].length + 1 && cells.filter((_, c) => c !== k).every((cell, c) => norm(cell, r) === norm(shorter[r][c], r))),
  );
  if (column === undefined) return null;
  const own = lines.map((line) => rowParts(line));
  if (own.some((row, r) => row.cells.length !== was[r].length)) return null;
  const rows = own.map((row, r) => {
    const cells = [...row.cells];
    if (was === shorter) {
      // A new column's cells are not padded: it has no width of its own yet.
      cells.splice(column, 0, styledCell(now[r][column], 0, [], [cells[Math.min(column, cells.length - 1)]]));
    } else {
      cells.splice(column, 1);
    }
    return row.before + cells.join("|") + row.after + (lines[r].endsWith("\r") ? "\r" : "");
  });
  return rows.join("\n");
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
  const inTable = mergeInnerTable(lines, old, next, head, old.length - tail);
  if (inTable !== undefined) return inTable;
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

// What stands before a table's rows inside a quotation or a list item: markers and indentation.
const innerPrefix = /^(?:[ \t]*>)*[ \t]*/;

/**
 * A table inside a quotation or list item whose rows hold every changed line (from `from`
 * to before `to` in `old`) is merged as a top-level table is, each row keeping what stands
 * before it. Undefined when no such table holds the change.
 */
function mergeInnerTable(lines: readonly string[], old: readonly string[], next: readonly string[], from: number, to: number): string | null | undefined {
  const strip = (line: string) => line.slice(innerPrefix.exec(line)![0].length);
  const isRow = (line: string | undefined) => line !== undefined && strip(line).includes("|") && strip(line).trim() !== "|";
  // The header row: the nearest row at or above the change with the delimiter row under it.
  let start = Math.min(from, lines.length - 1);
  while (start >= 0 && isRow(lines[start]) && !delimiterRow.test(strip(lines[start + 1] ?? ""))) start--;
  if (start < 0 || !isRow(lines[start]) || innerPrefix.exec(lines[start])![0] === "") return undefined;
  let end = start + 2;
  while (end < lines.length && isRow(lines[end])) end++;
  if (from < start || to > end) return undefined;
  const grown = next.length - old.length;
  const merged = mergeTableRows(lines.slice(start, end).map(strip), old.slice(start, end).map(strip), next.slice(start, end + grown).map(strip));
  if (merged === null) return null;
  const prefixes = lines.slice(start, end).map((line) => innerPrefix.exec(line)![0]);
  const rows = merged.split("\n").map((row, k) => prefixes[Math.min(k, prefixes.length - 1)] + row);
  return [...lines.slice(0, start), ...rows, ...lines.slice(end)].join("\n");
}

const blankInBlock = /^[ \t>]*\r?$/;

/**
 * `mergeChangedLines` for a block holding lines the editor does not write (`held`: ranges
 * of line indexes, ascending, end excluded), such as link definitions inside a list item:
 * the other lines are merged, and the held ones go back between the same lines as before,
 * with the blank line before them when the editor's writing has none there either.
 */
export function mergeChangedLinesAround(source: string, held: ReadonlyArray<readonly [number, number]>, before: string, after: string, ending: string): string | null {
  const lines = source.split("\n");
  const crlf = lines.length > 1 && lines[0].endsWith("\r");
  const count = before.split("\n").length;
  for (const withBlank of [false, true]) {
    const kept: string[] = [];
    const runs: Array<{ at: number; lines: string[] }> = [];
    let next = 0;
    for (const [start, end] of held) {
      const from = withBlank && start > next && blankInBlock.test(lines[start - 1]) ? start - 1 : start;
      kept.push(...lines.slice(next, from));
      runs.push({ at: kept.length, lines: lines.slice(from, end) });
      next = end;
    }
    kept.push(...lines.slice(next));
    if (kept.length !== count) continue;
    kept[kept.length - 1] = kept[kept.length - 1].replace(/\r$/, "");
    const merged = mergeChangedLines(kept.join("\n"), before, after, ending);
    if (merged === null) return null;
    const out = merged.split("\n");
    let head = 0;
    while (head < kept.length && head < out.length && kept[head] === out[head]) head++;
    let tail = 0;
    while (tail < kept.length - head && tail < out.length - head && kept[kept.length - 1 - tail] === out[out.length - 1 - tail]) tail++;
    // Each held run goes back after the line it followed, which the merge may have moved.
    for (const run of runs.reverse()) {
      if (run.at <= head) out.splice(run.at, 0, ...run.lines);
      else if (run.at >= kept.length - tail) out.splice(run.at + out.length - kept.length, 0, ...run.lines);
      else return null;
    }
    return out.map((line, k) => (!crlf ? line : k < out.length - 1 ? line.replace(/\r?$/, "\r") : line.replace(/\r$/, ""))).join("\n");
  }
  return null;
}
