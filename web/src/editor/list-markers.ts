/**
 * Two lists of the same kind one after the other are told apart only by their
 * markers: `* a` then `- b` are two lists, `- a` then `- b` one. When a list is
 * written anew next to a list kept as the user wrote it, its marker must differ
 * from its neighbour's, or the two would merge.
 */

const itemPattern = /^(?:([*+-])|\d{1,9}([.)]))(?=[ \t]|$)/;
const bullets = ["-", "*", "+"];
const delimiters = [".", ")"];

/** The marker of a list item line at the margin: its bullet, or an ordered item's delimiter; null for other lines. */
export function markerOf(line: string): string | null {
  const found = itemPattern.exec(line);
  return found ? (found[1] ?? found[2]) : null;
}

/** The marker of the list that `text` (a list's source) opens with, if any. */
export function listMarker(text: string): string | null {
  return markerOf(text.trimStart());
}

// Blank lines and the editor's empty-paragraph lines around a list.
const isSpacing = (line: string) => line.trim() === "" || /^<br\s*\/?\s*>$/i.test(line);
const belongsToList = (line: string, marker: string) => line === "" || /^[ \t]/.test(line) || markerOf(line) === marker;

/**
 * Rewrites the list at the start (`first`) or end (`last`) of `text`, written at the
 * margin with LF endings, so that its marker is none of `avoid`.
 */
export function avoidMarkers(text: string, end: "first" | "last", avoid: ReadonlySet<string>): string {
  const lines = text.split("\n");
  let from: number;
  let to: number;
  let marker: string | null;
  if (end === "first") {
    from = 0;
    while (from < lines.length && isSpacing(lines[from])) from++;
    marker = markerOf(lines[from] ?? "");
    if (!marker) return text;
    to = from;
    while (to < lines.length && belongsToList(lines[to], marker)) to++;
  } else {
    to = lines.length;
    let k = lines.length - 1;
    while (k >= 0 && (isSpacing(lines[k]) || /^[ \t]/.test(lines[k]))) k--;
    marker = k >= 0 ? markerOf(lines[k]) : null;
    if (!marker) return text;
    from = k;
    while (from > 0 && belongsToList(lines[from - 1], marker)) from--;
  }
  if (!avoid.has(marker)) return text;
  const choices = bullets.includes(marker) ? bullets : delimiters;
  const replacement = choices.find((choice) => !avoid.has(choice));
  if (!replacement) return text;
  for (let i = from; i < to; i++) {
    if (markerOf(lines[i]) !== marker) continue;
    const at = bullets.includes(marker) ? 0 : lines[i].search(/[.)]/);
    lines[i] = lines[i].slice(0, at) + replacement + lines[i].slice(at + 1);
  }
  return lines.join("\n");
}
