/**
 * The print settings the page sends to the native print command, and the rules
 * that check and normalise them before they leave the page.
 */

/** Where a printout goes and how it is laid out; the record `print_document` takes as `job`. */
export interface PrintJob {
  printer: string;
  copies: number;
  collate: boolean;
  orientation: PrintOrientation;
  color: PrintColor;
  sides: PrintSides;
  pages: string;
  paper: PrintPaper;
  scale: number;
  pagesPerSide: number;
}

export type PrintOrientation = "portrait" | "landscape";
export type PrintColor = "color" | "grayscale";
export type PrintSides = "one-sided" | "long-edge" | "short-edge";
export type PrintPaper = "default" | "letter" | "a4" | "legal";

/** One printer as `list_printers` answers it. */
export interface PrinterInfo {
  name: string;
  default: boolean;
}

/** The pages-per-sheet choices, in the order the dialog offers them. */
export const pagesPerSideOptions: readonly number[] = [1, 2, 4, 6, 9, 16];

/** The settings a new print dialog starts with. */
export function defaultPrintJob(): PrintJob {
  return {
    printer: "",
    copies: 1,
    collate: true,
    orientation: "portrait",
    color: "color",
    sides: "one-sided",
    pages: "",
    paper: "default",
    scale: 100,
    pagesPerSide: 1,
  };
}

/** Rounds to a whole number (halves upward) within min..max; anything not a finite number gives the fallback. */
export function clampWhole(value: unknown, min: number, max: number, fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, Math.floor(value + 0.5)));
}

/** Copies as the print command takes them: 1 to 99, 1 by default. */
export function clampCopies(value: unknown): number {
  return clampWhole(value, 1, 99, 1);
}

/** Scale in whole percent: 10 to 200, 100 by default. */
export function clampScale(value: unknown): number {
  return clampWhole(value, 10, 200, 100);
}

/** Paper the page knows by name; every other value means the printer's own paper. */
export function normalizePaper(value: unknown): PrintPaper {
  return value === "letter" || value === "a4" || value === "legal" ? value : "default";
}

const listMessage = "Enter pages like 1-3, 5.";
const startMessage = "Page numbers start at 1.";
const orderMessage = "A page range has to start at the lower page.";

// One part of a page list: a number, or two joined by "-", spaces allowed after the first number and the dash.
const pagePart = /^([0-9]+)\s*(?:-\s*([0-9]+))?$/;

function isAllPages(text: string): boolean {
  const trimmed = text.trim();
  return trimmed === "" || trimmed.toLowerCase() === "all";
}

/** The two ends of a page-list part (the second equal to the first for a single page), or null when malformed. */
function partEnds(part: string): [bigint, bigint] | null {
  const match = pagePart.exec(part.trim());
  if (!match) return null;
  // Whole-number arithmetic, so page numbers of any length compare exactly.
  const first = BigInt(match[1]);
  return [first, match[2] === undefined ? first : BigInt(match[2])];
}

/**
 * Checks a page list; nothing when it is acceptable, else the message for its
 * first faulty part. With `requireRange` an empty or "all" text is a fault.
 */
export function checkPageList(text: string, requireRange = false): string | undefined {
  if (isAllPages(text)) return requireRange ? listMessage : undefined;
  for (const part of text.trim().split(",")) {
    const ends = partEnds(part);
    if (!ends) return listMessage;
    const [first, second] = ends;
    if (first < 1n || second < 1n) return startMessage;
    if (first > second) return orderMessage;
  }
  return undefined;
}

/** The normal form of a page list: "1 - 3, 5, 7-7" becomes "1-3,5,7"; all pages become the empty text. */
export function normalizePageList(text: string): string {
  if (isAllPages(text)) return "";
  return text
    .trim()
    .split(",")
    .map((part) => {
      const ends = partEnds(part);
      if (!ends) return part.trim();
      const [first, second] = ends;
      return first === second ? `${first}` : `${first}-${second}`;
    })
    .join(",");
}

/** Cuts a text to its first `limit` characters without splitting a character in two. */
function cutCharacters(text: string, limit: number): string {
  const characters = Array.from(text);
  return characters.length > limit ? characters.slice(0, limit).join("") : text;
}

/** A normalised copy of a job, as the page sends it; every field falls back to its default when unusable. */
export function normalizePrintJob(job: PrintJob): PrintJob {
  const pages = typeof job.pages === "string" ? job.pages : "";
  return {
    printer: typeof job.printer === "string" ? cutCharacters(job.printer.trim(), 220) : "",
    copies: clampCopies(job.copies),
    collate: Boolean(job.collate),
    orientation: job.orientation === "landscape" ? "landscape" : "portrait",
    color: job.color === "grayscale" ? "grayscale" : "color",
    sides: job.sides === "long-edge" || job.sides === "short-edge" ? job.sides : "one-sided",
    pages: checkPageList(pages) === undefined ? normalizePageList(pages) : pages.trim(),
    paper: normalizePaper(job.paper),
    scale: clampScale(job.scale),
    pagesPerSide: pagesPerSideOptions.includes(job.pagesPerSide) ? job.pagesPerSide : 1,
  };
}

/** True when a failed native print should go to the web view's own printing instead. */
export function isWebPrintFallback(errorText: string): boolean {
  const text = errorText.toLowerCase();
  return text.includes("page dialog") || text.includes("not allowed") || text.includes("command print_document not found");
}

/** The text to show for a failed print or printer list. */
export function printErrorText(error: unknown): string {
  if (typeof error === "string" && error.trim() !== "") return error;
  const message = typeof error === "object" && error !== null ? (error as { message?: unknown }).message : undefined;
  if (typeof message === "string" && message.trim() !== "") return message;
  return "The document could not be printed.";
}
