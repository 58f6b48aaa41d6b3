/**
 * The page width: how many characters wide the text column is, or "full",
 * kept in page storage between runs.
 */
import { pageStorage } from "./session";

/** A column width in characters, or the whole stage. */
export type Measure = number | "full";

/** The page-storage key of the page width. */
export const measureKey = "corvel.measure.v1";

/** The width a new or unreadable setting gets. */
export const defaultMeasure = 120;

/** The slider position that stands for the full width. */
export const measureSliderMax = 184;

/** Rounds to a whole number of characters within 68..180. */
export function clampMeasure(value: number): number {
  return Math.min(180, Math.max(68, Math.round(value)));
}

/** Reads stored text: "full", a clamped number, or the default for anything else. */
export function parseMeasure(text: string | null): Measure {
  if (text === "full") return "full";
  if (text === null || text.trim() === "") return defaultMeasure;
  const value = Number(text);
  return Number.isFinite(value) ? clampMeasure(value) : defaultMeasure;
}

/** The CSS length of the column. */
export function measureCss(measure: Measure): string {
  return measure === "full" ? "100%" : `${measure}ch`;
}

/** The text the status bar shows for a width. */
export function measureLabel(measure: Measure): string {
  return measure === "full" ? "Full" : String(measure);
}

/** The slider position of a width. */
export function measureToSlider(measure: Measure): number {
  return measure === "full" ? measureSliderMax : measure;
}

/** The width a slider position stands for; the last position is "full". */
export function sliderToMeasure(position: number): Measure {
  if (!Number.isFinite(position) || position >= measureSliderMax) return "full";
  return clampMeasure(position);
}

/** The stored width, or the default without storage or when reading fails. */
export function loadMeasure(storage: Pick<Storage, "getItem"> | null = pageStorage()): Measure {
  if (!storage) return defaultMeasure;
  try {
    return parseMeasure(storage.getItem(measureKey));
  } catch {
    return defaultMeasure;
  }
}

/** Stores the width; a refused write is ignored. */
export function storeMeasure(measure: Measure, storage: Pick<Storage, "setItem"> | null = pageStorage()): void {
  if (!storage) return;
  try {
    storage.setItem(measureKey, measure === "full" ? "full" : String(measure));
  } catch {
    // The width still applies for this run.
  }
}
