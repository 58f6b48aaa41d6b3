import { afterEach, describe, expect, test } from "vitest";
import { applyPrintLayout, pageSizeCss, previewSheet, printLayoutCss, type PrintPageOptions } from "./page-layout";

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
    expect(sheet.insetX).toBeCloseTo(across * 100, 6);
    expect(sheet.insetY).toBeCloseTo(along * 100, 6);
  });
});
