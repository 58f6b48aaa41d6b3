/**
 * Emphasis, strong and strikethrough whose markers sit between punctuation and a
 * letter: a closing run after punctuation and right before a letter cannot close
 * (`**file.**Our`), nor an opening run right after a letter and before punctuation
 * open. Written so, the markers read back as text. The letter beside such a run,
 * written as a character reference, lets the run do its work again.
 */

// A whole run of markers after punctuation and before a letter or digit (a closer), or the reverse (an opener).
const closerBeforeLetter = /(?<=(?![*_~])[\p{P}\p{S}])(?:\*+|_+|~+)(?=[\p{L}\p{N}])/gu;
const openerAfterLetter = /(?<=[\p{L}\p{N}])(?:\*+|_+|~+)(?=(?![*_~])[\p{P}\p{S}])/gu;
// More places than this in one block are not tried one by one.
const singleTries = 8;

/** A letter beside a marker run, to write as a character reference: where it starts and how long it is. */
interface Seam {
  at: number;
  length: number;
}

const reference = (letter: string) => `&#x${letter.codePointAt(0)!.toString(16).toUpperCase()};`;

/** The letters beside marker runs that cannot work in `text`; with `near`, only those of runs that start or end there. */
function seamsOf(text: string, near?: number): Seam[] {
  const seams: Seam[] = [];
  for (const match of text.matchAll(closerBeforeLetter)) {
    const end = match.index + match[0].length;
    if (near === undefined || end === near) seams.push({ at: end, length: String.fromCodePoint(text.codePointAt(end)!).length });
  }
  for (const match of text.matchAll(openerAfterLetter)) {
    if (near !== undefined && match.index !== near) continue;
    const before = text.codePointAt(match.index - 2);
    const length = before !== undefined && before > 0xffff ? 2 : 1;
    seams.push({ at: match.index - length, length });
  }
  return seams.sort((a, b) => b.at - a.at);
}

function mend(text: string, seams: readonly Seam[]): string {
  let mended = text;
  // From the last one back, so the earlier offsets hold.
  for (const { at, length } of seams) mended = mended.slice(0, at) + reference(mended.slice(at, at + length)) + mended.slice(at + length);
  return mended;
}

/**
 * `text` with the letters beside marker runs that cannot work written as character
 * references, when that makes it read as `shown` says it should; `text` itself when it
 * already does, or when no such writing does. With `near`, only the runs that start or
 * end at that offset are looked at. Reads back only where such a run is found.
 */
export function mendAttentionSeams(text: string, shown: (candidate: string) => boolean, near?: number): string {
  const seams = seamsOf(text, near).filter((seam, k, all) => k === 0 || all[k - 1].at !== seam.at);
  if (seams.length === 0 || shown(text)) return text;
  // The fewest letters written otherwise: one place alone, else all of them (a run in code is text there).
  if (seams.length <= singleTries) {
    for (const seam of seams) {
      const one = mend(text, [seam]);
      if (shown(one)) return one;
    }
  }
  const all = mend(text, seams);
  return seams.length > 1 && shown(all) ? all : text;
}
