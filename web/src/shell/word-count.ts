/**
 * The status bar's word count. Markdown that is not prose (code, image and
 * link targets, heading, quote, task and list marks, bare web addresses) is
 * read as one space each, in a fixed order of rules, and the pieces left
 * between runs of white space that hold an ASCII letter or digit are counted.
 *
 * The count runs over the whole text on every keystroke, so no rule builds a
 * new text: each records the stretches it takes out ("cuts", sorted and
 * apart) and reads the text through the cuts of the rules before it, exactly
 * as those rules' output would read, a cut as one space.
 */

/** Stretches of the text read as one space each: sorted, never overlapping. */
interface Cuts {
  starts: number[];
  ends: number[];
}

const space = 32;
const backtick = 96;
const lineFeed = 10;
const carriageReturn = 13;

/** The number of words the status bar shows for a Markdown text. */
export function countWords(markdown: string): number {
  let cuts = fencedCode(markdown);
  cuts = merged(cuts, inlineCode(markdown, cuts));
  cuts = merged(cuts, bracketed(markdown, cuts, true));
  cuts = merged(cuts, bracketed(markdown, cuts, false));
  const lineEnds = markableLineEnds(markdown, cuts);
  for (const mark of lineMarks) cuts = merged(cuts, lineMarkCuts(markdown, cuts, lineEnds, mark));
  return countPieces(markdown, cuts);
}

// Three backticks up to the next three, across lines, shortest first.
function fencedCode(text: string): Cuts {
  const found: Cuts = { starts: [], ends: [] };
  for (let from = 0; ; ) {
    const open = text.indexOf("```", from);
    if (open < 0) break;
    const close = text.indexOf("```", open + 3);
    if (close < 0) break;
    found.starts.push(open);
    found.ends.push(close + 3);
    from = close + 3;
  }
  return found;
}

// A backtick, at least one character that is neither a backtick nor CR or LF, a backtick.
function inlineCode(text: string, cuts: Cuts): Cuts {
  const found: Cuts = { starts: [], ends: [] };
  const { starts, ends } = cuts;
  for (let from = 0; ; ) {
    const open = nextKept(text, cuts, "`", from);
    if (open < 0) break;
    let at = open + 1;
    let cut = firstCutFrom(cuts, at);
    let code = -1;
    while (at < text.length) {
      if (cut < starts.length && starts[cut] === at) {
        at = ends[cut++];
        continue;
      }
      code = text.charCodeAt(at);
      if (code === backtick || code === lineFeed || code === carriageReturn) break;
      at++;
    }
    // Nothing after the opening backtick can close it or any later one.
    if (at >= text.length) break;
    if (code === backtick && at > open + 1) {
      found.starts.push(open);
      found.ends.push(at + 1);
      from = at + 1;
    } else {
      // An empty pair: its closing backtick opens the next try; a line break: look past it.
      from = at;
    }
  }
  return found;
}

// Images "![alt](target)" are taken out whole; links "[text](target)" keep their text.
function bracketed(text: string, cuts: Cuts, images: boolean): Cuts {
  const found: Cuts = { starts: [], ends: [] };
  // Where the next "]" and ")" are: asked from ever later places, so found once for many tries.
  const closing = nextKeptFinder(text, cuts, "]");
  const closingTarget = nextKeptFinder(text, cuts, ")");
  const opener = images ? "![" : "[";
  for (let from = 0; ; ) {
    const open = nextKept(text, cuts, opener, from);
    if (open < 0) break;
    const close = closing(open + opener.length);
    if (close < 0) break;
    if (text.charCodeAt(close + 1) === 40 && cutAt(cuts, close + 1) < 0) {
      const end = closingTarget(close + 2);
      if (end < 0) break;
      if (images) {
        found.starts.push(open);
        found.ends.push(end + 1);
      } else {
        found.starts.push(open, close);
        found.ends.push(open + 1, end + 1);
      }
      from = end + 1;
    } else {
      from = open + 1;
    }
  }
  return found;
}

/** How a mark at the start of a line is read, from the line's start; answers where it ends, or -1. */
type LineMark = (line: LineReader) => number;

// Heading marks, quote marks, task marks and list marks, in that order.
const lineMarks: readonly LineMark[] = [
  (line) => {
    if (!line.skipIndent() || line.peek() !== 35) return -1;
    let hashes = 0;
    while (line.peek() === 35) {
      line.take();
      hashes++;
    }
    if (hashes > 6 || !isWhiteSpace(line.peek())) return -1;
    line.skipWhiteSpace();
    return line.at;
  },
  (line) => {
    if (!line.skipIndent() || line.peek() !== 62) return -1;
    line.take();
    if (isWhiteSpace(line.peek())) line.take();
    return line.at;
  },
  (line) => {
    line.skipLeadingWhiteSpace();
    if (!isBulletMark(line.peek())) return -1;
    line.take();
    if (!line.skipWhiteSpace() || line.peek() !== 91) return -1;
    line.take();
    const box = line.peek();
    if (box !== space && box !== 120 && box !== 88) return -1;
    line.take();
    if (line.peek() !== 93) return -1;
    line.take();
    return line.skipWhiteSpace() ? line.at : -1;
  },
  (line) => {
    line.skipLeadingWhiteSpace();
    const first = line.peek();
    if (isBulletMark(first)) {
      line.take();
    } else {
      if (!isDigit(first)) return -1;
      while (isDigit(line.peek())) line.take();
      if (line.peek() !== 46) return -1;
      line.take();
    }
    return line.skipWhiteSpace() ? line.at : -1;
  },
];

/** Reads the text forward through cuts, each cut as one space; -1 past the end. */
class LineReader {
  at = 0;
  /** Every line start from the reading's start up to here reads on alike, so it fails alike. */
  alike = 0;
  private cut = 0;

  constructor(
    private readonly text: string,
    private readonly cuts: Cuts,
  ) {}

  /** Starts reading at `at`, which is not inside a cut; `cut` is the first cut that ends after it. */
  reset(at: number, cut: number): void {
    this.at = at;
    this.alike = at;
    this.cut = cut;
  }

  peek(): number {
    if (this.at >= this.text.length) return -1;
    return this.cut < this.cuts.starts.length && this.cuts.starts[this.cut] === this.at
      ? space
      : this.text.charCodeAt(this.at);
  }

  take(): void {
    if (this.cut < this.cuts.starts.length && this.cuts.starts[this.cut] === this.at) this.at = this.cuts.ends[this.cut++];
    else this.at++;
  }

  /** Up to three spaces; false when a fourth follows, so that no mark can. */
  skipIndent(): boolean {
    for (let taken = 0; taken < 3 && this.peek() === space; taken++) this.take();
    return this.peek() !== space;
  }

  /** The white space a mark may stand behind, which a later line start inside it would read too. */
  skipLeadingWhiteSpace(): void {
    this.skipWhiteSpace();
    this.alike = this.at;
  }

  /** Every white-space character here; false when there was none. */
  skipWhiteSpace(): boolean {
    const from = this.at;
    while (isWhiteSpace(this.peek())) this.take();
    return this.at !== from;
  }
}

// One rule over every line start that may hold a mark: the start of the text (-1 in
// `lineEnds`) and the place after each line terminator the rule's text still holds.
// A match goes on from where it ended.
function lineMarkCuts(text: string, cuts: Cuts, lineEnds: readonly number[], mark: LineMark): Cuts {
  const found: Cuts = { starts: [], ends: [] };
  const line = new LineReader(text, cuts);
  const { starts, ends } = cuts;
  let cut = 0;
  // No match can start before here: inside the last match, or in white space a failed start read through.
  let settled = 0;
  for (const terminator of lineEnds) {
    if (terminator >= 0) {
      while (cut < starts.length && ends[cut] <= terminator) cut++;
      if (cut < starts.length && starts[cut] <= terminator) continue;
    }
    const start = terminator + 1;
    if (start < settled) continue;
    line.reset(start, cut);
    const end = mark(line);
    if (end >= 0) {
      found.starts.push(start);
      found.ends.push(end);
      settled = end;
    } else {
      settled = line.alike;
    }
  }
  return found;
}

// The words: pieces between white space (cuts read as space) that hold an ASCII letter or
// digit before any bare web address in them; an address takes the rest of its piece.
function countPieces(text: string, cuts: Cuts): number {
  const { starts, ends } = cuts;
  const length = text.length;
  let count = 0;
  let settled = false;
  let cut = 0;
  let nextCut = starts.length > 0 ? starts[0] : length;
  for (let at = 0; at < length; ) {
    if (at === nextCut) {
      at = ends[cut++];
      nextCut = cut < starts.length ? starts[cut] : length;
      settled = false;
      continue;
    }
    const code = text.charCodeAt(at);
    const kind = kinds[code];
    if (kind === whiteSpaceKind) {
      settled = false;
    } else if (kind === wordKind && !settled) {
      settled = true;
      if (code !== 104 || !startsAddress(text, at, nextCut)) count++;
    }
    at++;
  }
  return count;
}

// "http://" or "https://" and one character other than white space, none of it cut (a cut
// would read as a space); `nextCut` is where the next cut starts.
function startsAddress(text: string, at: number, nextCut: number): boolean {
  let after = at + 4;
  if (!text.startsWith("http", at)) return false;
  if (text.charCodeAt(after) === 115) after++;
  if (!text.startsWith("://", after)) return false;
  after += 3;
  return after < nextCut && after < text.length && !isWhiteSpace(text.charCodeAt(after));
}

/** The place of the first `needle` at or after `from` that no cut covers, or -1. */
function nextKept(text: string, cuts: Cuts, needle: string, from: number): number {
  for (let at = text.indexOf(needle, from); at >= 0; ) {
    const inside = cutAt(cuts, at);
    const last = inside < 0 ? cutAt(cuts, at + needle.length - 1) : inside;
    if (last < 0) return at;
    at = text.indexOf(needle, inside < 0 ? at + 1 : cuts.ends[inside]);
  }
  return -1;
}

/** `nextKept` for places that never go back: a found place serves every ask up to it. */
function nextKeptFinder(text: string, cuts: Cuts, needle: string): (from: number) => number {
  let found = -2;
  return (from) => {
    if (found === -1 || found >= from) return found;
    found = nextKept(text, cuts, needle, from);
    return found;
  };
}

/** The index of the cut holding `at`, or -1. */
function cutAt(cuts: Cuts, at: number): number {
  const index = firstCutFrom(cuts, at);
  return index < cuts.starts.length && cuts.starts[index] <= at ? index : -1;
}

/** The index of the first cut that ends after `at` (it holds `at` or lies after it). */
function firstCutFrom(cuts: Cuts, at: number): number {
  let low = 0;
  let high = cuts.ends.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (cuts.ends[middle] <= at) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The cuts of both; a cut of `added` swallows the earlier cuts it covers. */
function merged(earlier: Cuts, added: Cuts): Cuts {
  if (added.starts.length === 0) return earlier;
  if (earlier.starts.length === 0) return added;
  const out: Cuts = { starts: [], ends: [] };
  let old = 0;
  for (let index = 0; index < added.starts.length; index++) {
    const start = added.starts[index];
    const end = added.ends[index];
    while (old < earlier.starts.length && earlier.ends[old] <= start) {
      out.starts.push(earlier.starts[old]);
      out.ends.push(earlier.ends[old++]);
    }
    while (old < earlier.starts.length && earlier.starts[old] < end) old++;
    out.starts.push(start);
    out.ends.push(end);
  }
  for (; old < earlier.starts.length; old++) {
    out.starts.push(earlier.starts[old]);
    out.ends.push(earlier.ends[old]);
  }
  return out;
}

/**
 * The line terminators (LF, CR, U+2028, U+2029) in order, -1 standing for the
 * start of the text, after which a line mark may stand: white space, "#", ">",
 * a bullet, a digit, or a cut. A line that starts otherwise holds no mark for
 * any of the rules, and most lines do.
 */
function markableLineEnds(text: string, cuts: Cuts): number[] {
  const found: number[] = [];
  const { starts } = cuts;
  let cut = 0;
  const keep = (terminator: number) => {
    const start = terminator + 1;
    const code = text.charCodeAt(start);
    if (isMarkStart(code) || isWhiteSpace(code)) {
      found.push(terminator);
      return;
    }
    // The terminators come in rising runs, one run per kind.
    if (cut > 0 && starts[cut - 1] >= start) cut = 0;
    while (cut < starts.length && starts[cut] < start) cut++;
    if (cut < starts.length && starts[cut] === start) found.push(terminator);
  };
  keep(-1);
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) keep(at);
  const others = ["\r", "\u2028", "\u2029"].filter((terminator) => text.includes(terminator));
  if (others.length === 0) return found;
  for (const terminator of others) {
    for (let at = text.indexOf(terminator); at >= 0; at = text.indexOf(terminator, at + 1)) keep(at);
  }
  return found.sort((a, b) => a - b);
}

function isMarkStart(code: number): boolean {
  return code === 35 || code === 62 || isBulletMark(code) || isDigit(code);
}

function isBulletMark(code: number): boolean {
  return code === 45 || code === 42 || code === 43;
}

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

function isAsciiAlphanumeric(code: number): boolean {
  return isDigit(code) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122);
}

// What each UTF-16 code unit is to the count, looked up rather than tested in its hottest loop.
const whiteSpaceKind = 1;
const wordKind = 2;
const kinds = new Uint8Array(65536);
for (let code = 0; code < 65536; code++) {
  if (isWhiteSpace(code)) kinds[code] = whiteSpaceKind;
  else if (isAsciiAlphanumeric(code)) kinds[code] = wordKind;
}

// The characters that the pattern \s matches.
function isWhiteSpace(code: number): boolean {
  if (code <= 32) return code === 32 || (code >= 9 && code <= 13);
  if (code < 160) return false;
  return (
    code === 160 ||
    code === 5760 ||
    (code >= 8192 && code <= 8202) ||
    code === 8232 ||
    code === 8233 ||
    code === 8239 ||
    code === 8287 ||
    code === 12288 ||
    code === 65279
  );
}
