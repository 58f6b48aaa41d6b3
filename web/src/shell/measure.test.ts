import { describe, expect, test } from "vitest";
import {
  clampMeasure,
  loadMeasure,
  measureCss,
  measureKey,
  measureLabel,
  measureToSlider,
  parseMeasure,
  sliderToMeasure,
  storeMeasure,
} from "./measure";

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

describe("page width", () => {
  test.each([
    ["full", "full"],
    [null, 120],
    ["", 120],
    ["   ", 120],
    ["wide", 120],
    ["Infinity", 120],
    ["250", 180],
    ["67.6", 68],
    ["10", 68],
    ["96", 96],
    [" 101.4 ", 101],
  ])("stored text %j reads as %j", (text, expected) => {
    expect(parseMeasure(text)).toBe(expected);
  });

  test("slider positions map to widths; only the last position is full", () => {
    expect([68, 120, 180, 182, 183.9, 184, 200, Number.NaN].map(sliderToMeasure)).toEqual([
      68, 120, 180, 180, 180, "full", "full", "full",
    ]);
    expect(measureToSlider("full")).toBe(184);
    expect(measureToSlider(96)).toBe(96);
    expect(clampMeasure(179.5)).toBe(180);
  });

  test("labels and CSS lengths", () => {
    expect([measureLabel("full"), measureLabel(120)]).toEqual(["Full", "120"]);
    expect([measureCss("full"), measureCss(96)]).toEqual(["100%", "96ch"]);
  });

  test("load and store round-trip through page storage, surviving refusals", () => {
    const storage = memoryStorage();
    expect(loadMeasure(storage)).toBe(120);
    storeMeasure("full", storage);
    expect(storage.values.get(measureKey)).toBe("full");
    storeMeasure(96, storage);
    expect(loadMeasure(storage)).toBe(96);
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    };
    expect(loadMeasure(broken)).toBe(120);
    expect(() => storeMeasure(100, broken)).not.toThrow();
    expect(loadMeasure(null)).toBe(120);
  });
});
