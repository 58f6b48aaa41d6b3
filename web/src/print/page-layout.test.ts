import { afterEach, describe, expect, test } from "vitest";
import { applyPrintLayout, pageSizeCss, previewSheet, printLayoutCss, sheetGrid, type PrintPageOptions } from "./page-layout";

afterEach(() => {
  document.head.innerHTML = "";
  document.body.innerHTML = "";
});

describe("pageSizeCss", () => {
  test.each<[PrintPageOptions, string]>([
    [{ paper: "default", orientation: "portrait" }, "auto"],
    [{ paper: "default", orientation: "landscape" }, "landscape"],
    [{ paper: "a4", orientation: "portrait" }, "A4 portrait"],
    [{ paper: "a4", orientation: "landscape" }, "A4 landscape"],
    [{ paper: "letter", orientation: "landscape" }, "letter landscape"],
    [{ paper: "legal", orientation: "portrait" }, "legal portrait"],
  ])("%j gives %j", (options, expected) => {
    expect(pageSizeCss(options)).toBe(expected);
  });
});

describe("printLayoutCss", () => {
  test("writes the page rules line for line", () => {
    expect(printLayoutCss(16, { paper: "a4", orientation: "landscape" }).split("\n")).toEqual([
      "@media print {",
      "  @page {",
      "    size: A4 landscape;",
      "    margin: 16mm;",
      "    background: #ffffff;",
      "    @top-left { content: none; }",
      "    @top-center { content: none; }",
      "    @top-right { content: none; }",
      "    @bottom-left { content: none; }",
      "    @bottom-center { content: none; }",
      "    @bottom-right {",
      '      content: counter(page) " / " counter(pages);',
      '      font-family: "Segoe UI", sans-serif;',
      "      font-size: 9pt;",
      "      color: #3d4a44;",
      "    }",
      "  }",
      "}",
    ]);
  });

  test.each([
    [7, "8mm"],
    [33, "32mm"],
    [12.5, "13mm"],
    [Number.NaN, "16mm"],
  ])("margin %d is written as %s; missing options mean the printer's paper upright", (margin, text) => {
    const lines = printLayoutCss(margin).split("\n");
    expect(lines[2]).toBe("    size: auto;");
    expect(lines[3]).toBe(`    margin: ${text};`);
  });
});

describe("applyPrintLayout", () => {
  test("creates one style element and rewrites it in place", () => {
    applyPrintLayout(10, { paper: "letter", orientation: "portrait" });
    applyPrintLayout(20, { paper: "legal", orientation: "landscape" });
    const styles = document.querySelectorAll("#print-layout");
    expect(styles).toHaveLength(1);
    expect(styles[0].tagName).toBe("STYLE");
    expect(styles[0].parentElement).toBe(document.head);
    expect(styles[0].textContent).toBe(printLayoutCss(20, { paper: "legal", orientation: "landscape" }));
  });

  test("an element of another kind holding the id does not take the rules, nor multiply them", () => {
    document.body.innerHTML = '<div id="print-layout">note</div>';
    applyPrintLayout(12);
    applyPrintLayout(14);
    expect(document.body.innerHTML).toBe('<div id="print-layout">note</div>');
    const styles = document.head.querySelectorAll("style#print-layout");
    expect(styles).toHaveLength(1);
    expect(styles[0].textContent).toContain("margin: 14mm;");
  });

  test("without a document nothing happens", () => {
    expect(() => applyPrintLayout(16, undefined, undefined)).not.toThrow();
  });
});

describe("previewSheet", () => {
  test.each([
    ["a4", "portrait", 16, { width: 93, height: 132 }, 16 / 210, 16 / 297],
    ["letter", "portrait", 16, { width: 102, height: 132 }, 16 / 216, 16 / 279],
    ["legal", "portrait", 8, { width: 80, height: 132 }, 8 / 216, 8 / 356],
    ["default", "portrait", 32, { width: 102, height: 132 }, 32 / 216, 32 / 279],
    ["a4", "landscape", 16, { width: 132, height: 93 }, 16 / 297, 16 / 210],
    ["legal", "landscape", 40, { width: 132, height: 80 }, 32 / 356, 32 / 216],
  ] as const)("%s %s with %d mm", (paper, orientation, margin, size, across, along) => {
    const sheet = previewSheet(paper, orientation, margin);
    expect({ width: sheet.width, height: sheet.height }).toEqual(size);
    expect(sheet.pages).toHaveLength(1);
    const [page] = sheet.pages;
    expect([page.left, page.top, page.width, page.height]).toEqual([0, 0, 100, 100]);
    expect(page.insetX).toBeCloseTo(across * 100, 6);
    expect(page.insetY).toBeCloseTo(along * 100, 6);
    expect(sheet.numberSize).toBe(9);
  });

  // Boxes as [left, top, width, height] in percent of the sheet, rounded to a tenth.
  test.each([
    ["a4", "portrait", 2, { width: 132, height: 93 }, [[0, 0, 50, 100], [50, 0, 50, 100]]],
    ["a4", "landscape", 2, { width: 93, height: 132 }, [[0, 0, 100, 50], [0, 50, 100, 50]]],
    ["a4", "portrait", 4, { width: 93, height: 132 }, [[0, 0, 50, 50], [50, 0, 50, 50], [0, 50, 50, 50], [50, 50, 50, 50]]],
    ["a4", "portrait", 6, { width: 132, height: 93 }, [[4.2, 0, 25, 50], [37.5, 0, 25, 50], [70.8, 0, 25, 50], [4.2, 50, 25, 50], [37.5, 50, 25, 50], [70.8, 50, 25, 50]]],
  ] as const)("%s %s, %d per sheet, as the printout lays them out", (paper, orientation, perSheet, size, boxes) => {
    const sheet = previewSheet(paper, orientation, 16, perSheet);
    expect({ width: sheet.width, height: sheet.height }).toEqual(size);
    const round = (n: number) => Math.round(n * 10) / 10;
    expect(sheet.pages.map((p) => [p.left, p.top, p.width, p.height].map(round))).toEqual(boxes);
    // The margin stays the page's own, whatever its scale on the sheet.
    const across = orientation === "portrait" ? 210 : 297;
    for (const page of sheet.pages) expect(page.insetX).toBeCloseTo((16 / across) * 100, 6);
    expect(sheet.numberSize).toBeLessThan(9);
  });
});

describe("sheetGrid", () => {
  // The same table as the desktop redraw's, so the preview shows what prints.
  test.each([
    [1, 210, 297, { turned: false, across: 1, down: 1 }],
    [2, 210, 297, { turned: true, across: 2, down: 1 }],
    [2, 297, 210, { turned: true, across: 1, down: 2 }],
    [4, 210, 297, { turned: false, across: 2, down: 2 }],
    [4, 297, 210, { turned: false, across: 2, down: 2 }],
    [6, 210, 297, { turned: true, across: 3, down: 2 }],
    [6, 297, 210, { turned: true, across: 2, down: 3 }],
    [9, 216, 279, { turned: false, across: 3, down: 3 }],
    [16, 210, 297, { turned: false, across: 4, down: 4 }],
    [2, 100, 100, { turned: false, across: 2, down: 1 }],
  ])("%d pages of %d by %d", (perSheet, width, height, grid) => {
    expect(sheetGrid(perSheet, width, height)).toEqual(grid);
  });
});
