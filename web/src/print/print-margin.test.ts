import { describe, expect, test } from "vitest";
import { clampMargin, loadPrintMargin, marginLabel, parsePrintMargin, printMarginKey, storePrintMargin } from "./print-margin";

describe("print margin", () => {
  test.each([
    [null, 16],
    ["", 16],
    ["  ", 16],
    ["wide", 16],
    ["7", 8],
    ["33", 32],
    ["12.4", 12],
    ["12.5", 13],
    ["20", 20],
  ])("stored text %j reads as %d", (text, expected) => {
    expect(parsePrintMargin(text)).toBe(expected);
  });

  test("clamps, labels and stores whole millimetres", () => {
    expect([clampMargin(Number.NaN), clampMargin(Infinity), clampMargin(-4), clampMargin(31.5)]).toEqual([16, 16, 8, 32]);
    expect(marginLabel(16)).toBe("16 mm");
    expect(marginLabel(40)).toBe("32 mm");
    const values = new Map<string, string>();
    const storage = { getItem: (key: string) => values.get(key) ?? null, setItem: (key: string, value: string) => void values.set(key, value) };
    storePrintMargin(21.6, storage);
    expect(values.get(printMarginKey)).toBe("22");
    expect(loadPrintMargin(storage)).toBe(22);
    expect(loadPrintMargin(null)).toBe(16);
    const failing = { getItem: () => { throw new Error("no"); }, setItem: () => { throw new Error("no"); } };
    expect(loadPrintMargin(failing)).toBe(16);
    expect(() => storePrintMargin(10, failing)).not.toThrow();
  });
});
