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

/** How a number of pages sit on a sheet: whether the sheet is turned against the pages, and the grid. */
export interface SheetGrid {
  turned: boolean;
  across: number;
  down: number;
}

/**
 * The sheet for `pagesPerSide` pages of `pageWidth` by `pageHeight`, as the
 * desktop printout lays them out: the sheet turns when that gives the pages a
 * larger scale (2 and 6 to a sheet) and keeps its orientation for square grids.
 */
export function sheetGrid(pagesPerSide: number, pageWidth: number, pageHeight: number): SheetGrid {
  const count = Math.max(1, Math.floor(pagesPerSide));
  let fewer = 1;
  for (let d = 1; d * d <= count; d++) if (count % d === 0) fewer = d;
  const more = count / fewer;
  // In order of preference, so a tie keeps the sheet as it is and reads across first.
  const candidates: SheetGrid[] = [
    { turned: false, across: more, down: fewer },
    { turned: false, across: fewer, down: more },
    { turned: true, across: more, down: fewer },
    { turned: true, across: fewer, down: more },
  ];
  const scale = ({ turned, across, down }: SheetGrid) =>
    Math.min((turned ? pageHeight : pageWidth) / across / pageWidth, (turned ? pageWidth : pageHeight) / down / pageHeight);
  let best = candidates[0];
  for (const candidate of candidates) if (scale(candidate) > scale(best) * (1 + 1e-9)) best = candidate;
  return best;
}

/** One page on the preview sheet: its box in percent of the sheet, its printable area's insets in percent of the page. */
export interface PreviewPage {
  left: number;
  top: number;
  width: number;
  height: number;
  insetX: number;
  insetY: number;
}

/** The preview sheet in pixels, its pages, and the size of their page numbers in pixels. */
export interface PreviewSheet {
  width: number;
  height: number;
  pages: PreviewPage[];
  numberSize: number;
}

/** Longest side of the preview sheet in pixels. */
const sheetLong = 132;

/**
 * The preview of one sheet for a paper, the pages' orientation, the margin and
 * the pages per sheet, arranged as the printout arranges them (one A4 portrait
 * page is 93 by 132; two sit side by side on a turned sheet).
 */
export function previewSheet(
  paper: PrintPaper,
  orientation: PrintOrientation,
  margin: number,
  pagesPerSide = 1,
): PreviewSheet {
  const size = paperSizeMm[paper] ?? paperSizeMm.default;
  const short = Math.max(72, Math.round((sheetLong * size.width) / size.height));
  const landscape = orientation === "landscape";
  const pageWidth = landscape ? size.height : size.width;
  const pageHeight = landscape ? size.width : size.height;
  const grid = sheetGrid(pagesPerSide, pageWidth, pageHeight);
  const sheetWidth = grid.turned ? pageHeight : pageWidth;
  const sheetHeight = grid.turned ? pageWidth : pageHeight;
  const scale = Math.min(sheetWidth / grid.across / pageWidth, sheetHeight / grid.down / pageHeight);
  const width = (pageWidth * scale * 100) / sheetWidth;
  const height = (pageHeight * scale * 100) / sheetHeight;
  const mm = clampMargin(margin);
  const pages: PreviewPage[] = [];
  for (let row = 0; row < grid.down; row++) {
    for (let column = 0; column < grid.across; column++) {
      pages.push({
        left: (column * 100) / grid.across + (100 / grid.across - width) / 2,
        top: (row * 100) / grid.down + (100 / grid.down - height) / 2,
        width,
        height,
        insetX: Math.min(28, (mm / pageWidth) * 100),
        insetY: Math.min(28, (mm / pageHeight) * 100),
      });
    }
  }
  const sheetLandscape = sheetWidth > sheetHeight;
  return {
    width: sheetLandscape ? sheetLong : short,
    height: sheetLandscape ? short : sheetLong,
    pages,
    // The numbers shrink with the pages, but stay readable.
    numberSize: Math.max(6, Math.round(9 * Math.sqrt(scale))),
  };
}
