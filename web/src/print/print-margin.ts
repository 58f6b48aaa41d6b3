/**
 * The print margin the status bar adjusts, in whole millimetres, kept in page
 * storage between runs.
 */
import { pageStorage } from "../shell/session";
import { clampWhole } from "./print-job";

/** The page-storage key of the print margin. */
export const printMarginKey = "corvel.print-margin.v1";

/** The margin a new or unreadable setting gets. */
export const defaultPrintMargin = 16;

/** Rounds to whole millimetres (halves upward) within 8..32; anything not finite gives the default. */
export function clampMargin(value: number): number {
  return clampWhole(value, 8, 32, defaultPrintMargin);
}

/** Reads stored text; missing, blank or non-numeric text gives the default. */
export function parsePrintMargin(text: string | null): number {
  if (text === null || text.trim() === "") return defaultPrintMargin;
  return clampMargin(Number(text));
}

/** The stored margin, or the default without storage or when reading fails. */
export function loadPrintMargin(storage: Pick<Storage, "getItem"> | null = pageStorage()): number {
  if (!storage) return defaultPrintMargin;
  try {
    return parsePrintMargin(storage.getItem(printMarginKey));
  } catch {
    return defaultPrintMargin;
  }
}

/** Stores the clamped margin as decimal text; a refused write is ignored. */
export function storePrintMargin(value: number, storage: Pick<Storage, "setItem"> | null = pageStorage()): void {
  if (!storage) return;
  try {
    storage.setItem(printMarginKey, String(clampMargin(value)));
  } catch {
    // The margin still applies for this run.
  }
}

/** The margin as the status bar shows it, for example "16 mm". */
export function marginLabel(value: number): string {
  return `${clampMargin(value)} mm`;
}
