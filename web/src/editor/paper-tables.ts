/**
 * Tables on paper take the widths their words need, and a word never breaks
 * where it fits. A table whose longest words together are wider than the
 * paper's column would stand out over the page's edge, where the engine cuts
 * it (and shrinks the whole printout); such a table may break words anywhere.
 * Which tables those are is measured before the print, against the column
 * the chosen paper and margin leave, with the print styles' table type.
 */
import { styleForThisPrint } from "./print-time-style";

/** The id of the style element that holds the rules for tables too wide for paper. */
export const wideTablesStyleId = "paper-wide-tables";

const cssPxPerMm = 96 / 25.4;

/**
 * Text set for the screen measures up to about a tenth wider than the same
 * text set for paper (seen: a table of 723px on screen took 644px in print),
 * so a table counts as too wide only beyond this share of the column. One a
 * little wider than its column on paper is shrunk to fit, never cut.
 */
const screenSlack = 1.1;

/** The length in CSS pixels that a side of paper `paperMm` long leaves between two margins of `marginMm`. */
export function printableLengthPx(paperMm: number, marginMm: number): number {
  return (paperMm - 2 * marginMm) * cssPxPerMm;
}

// The print styles' table type, for the measure on screen.
const measureCss = (columnPx: number) => `
.editor-frame .milkdown .ProseMirror > .milkdown-table-block table {
  table-layout: auto !important;
  width: ${columnPx}px !important;
}
.editor-frame .milkdown .ProseMirror > .milkdown-table-block :is(td, th),
.editor-frame .milkdown .ProseMirror > .milkdown-table-block :is(td, th) p {
  min-width: 0 !important;
  overflow-wrap: break-word !important;
  font-size: 10pt !important;
  line-height: 1.35 !important;
}`;

/** The rules for the tables under `root` that are too wide for a column of `columnPx`. */
export function wideTablesCss(root: Document, columnPx: number): string {
  const style = root.createElement("style");
  style.textContent = measureCss(columnPx);
  root.head.append(style);
  const rules: string[] = [];
  try {
    for (const editable of root.querySelectorAll(".editor-frame .milkdown .ProseMirror")) {
      [...editable.children].forEach((block, index) => {
        const table = block.matches(".milkdown-table-block") ? block.querySelector("table") : null;
        if (table && table.scrollWidth > columnPx * screenSlack) {
          rules.push(`  .editor-frame .milkdown .ProseMirror > :nth-child(${index + 1}) :is(td, th) { overflow-wrap: anywhere !important; }`);
        }
      });
    }
  } finally {
    // Taken off in the same task as it was put on: the screen never shows it.
    style.remove();
  }
  return rules.length ? `@media print {\n${rules.join("\n")}\n}\n` : "";
}

/** Lets the tables too wide for the column break words for a print; dropped again at the next `afterprint`. */
export function fitTablesToPaper(columnPx: number, doc: Document = document): void {
  styleForThisPrint(wideTablesStyleId, () => wideTablesCss(doc, columnPx), doc);
}
