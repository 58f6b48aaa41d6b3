import { afterEach, expect, test } from "vitest";
import { printableLengthPx, fitTablesToPaper, wideTablesStyleId } from "./paper-tables";

/** An editable area holding a paragraph and tables whose laid-out widths are `widths`. */
function page(widths: number[]): HTMLTableElement[] {
  const frame = document.createElement("div");
  frame.className = "editor-frame";
  frame.innerHTML = `<div class="milkdown"><div class="ProseMirror"><p>Text.</p></div></div>`;
  const editable = frame.querySelector(".ProseMirror")!;
  const tables = widths.map((width) => {
    const block = document.createElement("div");
    block.className = "milkdown-table-block";
    const table = block.appendChild(document.createElement("table"));
    // The width as the measure finds it, while the print's table type is on.
    Object.defineProperty(table, "scrollWidth", {
      get: () => (document.head.querySelector("style:not([id])") ? width : 0),
    });
    editable.append(block);
    return table;
  });
  document.body.append(frame);
  return tables;
}

afterEach(() => {
  document.body.replaceChildren();
  document.head.replaceChildren();
});

test("an A4 page at 16 mm margins leaves a column of 178 mm", () => {
  expect(printableLengthPx(210, 16)).toBeCloseTo(672.76, 1);
});

test("only a table a tenth wider than the column, measured in the print's table type, may break its words", () => {
  page([600, 900, 740]);
  fitTablesToPaper(673);
  const rules = document.getElementById(wideTablesStyleId)?.textContent ?? "";
  expect(rules).toBe(
    "@media print {\n  .editor-frame .milkdown .ProseMirror > :nth-child(3) :is(td, th) { overflow-wrap: anywhere !important; }\n}\n",
  );
  // The measure's own rules are gone again.
  expect(document.head.querySelectorAll("style")).toHaveLength(1);
  window.dispatchEvent(new Event("afterprint"));
  expect(document.getElementById(wideTablesStyleId)).toBeNull();
});

test("tables that fit leave no rules", () => {
  page([300, 740]);
  fitTablesToPaper(673);
  expect(document.getElementById(wideTablesStyleId)).toBeNull();
  expect(document.head.querySelectorAll("style")).toHaveLength(0);
});
