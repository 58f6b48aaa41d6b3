/**
 * How far a heading reaches into its next block on paper. The print styles
 * give every heading a reach of about two lines and keep the heading whole,
 * so it goes to the next page when the lines after it would. A next block
 * that is kept whole itself (a short code block, a table, a picture, a
 * diagram, a quotation) moves as one, so there the reach is that block's
 * height, measured before the print.
 */
import { styleForThisPrint } from "./print-time-style";

/** The id of the style element that holds the measured reaches. */
export const headingReachStyleId = "paper-heading-reach";

/** Blocks that the print styles keep whole on one page. */
const keptWhole =
  ".milkdown-code-block:has(> .paper-short), .milkdown-table-block, .milkdown-image-block, .mermaid-block, blockquote, table, p:has(> img:only-child)";

/** Screen type is larger than paper type (18px against 11pt); heights are scaled down by about as much. */
const paperPerScreen = 0.85;

/** The share of the page a reach may take: the heading and its reach together must stay shorter than a page to be kept whole. */
const longestReachShare = 0.8;

const heading = /^H[1-4]$/;

/**
 * The reach rules for the editable areas under `root`, on pages `pageHeightPx` high: one rule for
 * each heading followed by a block kept whole.
 */
export function headingReachCss(root: ParentNode, pageHeightPx: number): string {
  const longestReachPx = Math.floor(pageHeightPx * longestReachShare);
  const rules: string[] = [];
  for (const editable of root.querySelectorAll(".editor-frame .milkdown .ProseMirror")) {
    const blocks = [...editable.children];
    blocks.forEach((block, index) => {
      const next = blocks[index + 1];
      if (!heading.test(block.tagName) || !(next instanceof HTMLElement) || !next.matches(keptWhole)) return;
      const reach = Math.min(Math.ceil(next.offsetHeight * paperPerScreen) + 8, longestReachPx);
      rules.push(
        `  .editor-frame .milkdown .ProseMirror > :nth-child(${index + 1}) { --keep-with-next: ${reach}px !important; }`,
      );
    });
  }
  return rules.length ? `@media print {\n${rules.join("\n")}\n}\n` : "";
}

/** Measures the reaches for a print on pages `pageHeightPx` high; they are dropped again at the next `afterprint`. */
export function keepHeadingsWithNext(pageHeightPx: number, doc: Document = document): void {
  styleForThisPrint(headingReachStyleId, () => headingReachCss(doc, pageHeightPx), doc);
}
