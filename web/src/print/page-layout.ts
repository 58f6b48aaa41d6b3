/**
 * The page-layout rules for printing: the `@page` size, margin and page number
 * that the chosen paper, orientation and print margin give, the style element
 * that carries them, and the small sheet the print dialog previews.
 */
import { clampMargin } from "./print-margin";
import type { PrintOrientation, PrintPaper } from "./print-job";

/** The paper and orientation the page's print rules are written for. */
export interface PrintPageOptions {
  paper: PrintPaper;
  orientation: PrintOrientation;
}

/** Options before any job has been submitted. */
export const defaultPrintPageOptions: PrintPageOptions = { paper: "default", orientation: "portrait" };

/** Paper sizes in millimetres, width by height in portrait; the printer's own paper counts as letter. */
export const paperSizeMm: Readonly<Record<PrintPaper, { width: number; height: number }>> = {
  a4: { width: 210, height: 297 },
  legal: { width: 216, height: 356 },
  letter: { width: 216, height: 279 },
  default: { width: 216, height: 279 },
};

/** The id of the style element in the document head that holds the rules. */
export const printLayoutId = "print-layout";

/** The value of the `@page` size for a paper and orientation. */
export function pageSizeCss(options: PrintPageOptions): string {
  const landscape = options.orientation === "landscape";
  if (options.paper === "default") return landscape ? "landscape" : "auto";
  const name = options.paper === "a4" ? "A4" : options.paper === "legal" ? "legal" : "letter";
  return `${name} ${landscape ? "landscape" : "portrait"}`;
}

/** The print rules for a margin in millimetres and the page options. */
export function printLayoutCss(margin: number, options: PrintPageOptions = defaultPrintPageOptions): string {
  return [
    "@media print {",
    "  @page {",
    `    size: ${pageSizeCss(options)};`,
    `    margin: ${clampMargin(margin)}mm;`,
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
  ].join("\n");
}

/** Writes the print rules into the document's `print-layout` style element, creating it on first use. */
export function applyPrintLayout(
  margin: number,
  options: PrintPageOptions = defaultPrintPageOptions,
  doc: Document | undefined = typeof document === "undefined" ? undefined : document,
): void {
  if (!doc) return;
  // Looked up as a style element, so an unrelated element holding the id cannot make each call add another.
  let element = doc.querySelector(`style#${printLayoutId}`);
  if (!element) {
    element = doc.createElement("style");
    element.id = printLayoutId;
    doc.head.appendChild(element);
  }
  element.textContent = printLayoutCss(margin, options);
}

/** The preview sheet in pixels and its printable area's insets in percent of the sheet. */
export interface PreviewSheet {
  width: number;
  height: number;
  insetX: number;
  insetY: number;
}

/** Longest side of the preview sheet in pixels. */
const sheetLong = 132;

/** The preview of one sheet for a paper, orientation and margin (A4 portrait is 93 by 132). */
export function previewSheet(paper: PrintPaper, orientation: PrintOrientation, margin: number): PreviewSheet {
  const size = paperSizeMm[paper] ?? paperSizeMm.default;
  const short = Math.max(72, Math.round((sheetLong * size.width) / size.height));
  const landscape = orientation === "landscape";
  const across = landscape ? size.height : size.width;
  const along = landscape ? size.width : size.height;
  const mm = clampMargin(margin);
  return {
    width: landscape ? sheetLong : short,
    height: landscape ? short : sheetLong,
    insetX: Math.min(28, (mm / across) * 100),
    insetY: Math.min(28, (mm / along) * 100),
  };
}
