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

/** Lines the editor wrote for items of a top-level list, in the block's own style. */
function restyle(lines: readonly string[], style: ListStyle): string[] {
  let shift = 0;
  return lines.map((line) => {
    const bullet = style.bullet ? /^[*+-] /.exec(line) : null;
    const ordered = style.delimiter ? /^(\d{1,9})[.)] /.exec(line) : null;
    if (bullet || ordered) {
      const marker = bullet ? style.bullet! : `${ordered![1]}${style.delimiter}`;
      const written = (bullet ?? ordered)![0].length;
      shift = marker.length + style.spacing.length - written;
      return style.indent + marker + style.spacing + line.slice(written);
    }
    // Lines inside an item move with its content.
    if (line.trim() === "") return line;
    return style.indent + (shift > 0 ? " ".repeat(shift) + line : line.slice(Math.min(-shift, /^ */.exec(line)![0].length)));
  });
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
  let head = 0;
  while (head < old.length && head < next.length && old[head] === next[head]) head++;
  let tail = 0;
  while (tail < old.length - head && tail < next.length - head && old[old.length - 1 - tail] === next[next.length - 1 - tail]) tail++;
  const style = listStyleOf(lines[0]);
  let middle = next.slice(head, next.length - tail);
  if (style) middle = restyle(middle, style);
  // Each line but the block's last ends as the block's own lines do.
  const crlf = lines.length > 1 ? lines[0].endsWith("\r") : ending === "\r\n";
  const count = head + middle.length + tail;
  middle = middle.map((line, k) => (crlf && head + k < count - 1 ? `${line}\r` : line));
  const kept = lines.slice(lines.length - tail);
  if (tail === 0 && head > 0 && middle.length === 0) lines[head - 1] = lines[head - 1].replace(/\r$/, "");
  return [...lines.slice(0, head), ...middle, ...kept].join("\n");
}
