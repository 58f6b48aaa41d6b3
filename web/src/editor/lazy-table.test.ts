import { expect, test } from "vitest";
import { TextSelection } from "@milkdown/kit/prose/state";
import { openForAllTests } from "./opened-editor";

const markdown = ["Intro.", "", "| A | B |", "| - | - |", "| 1 | 2 |", "", "Between.", "", "| C | D |", "| - | - |", "| 3 | 4 |", ""].join("\n");

const opened = openForAllTests(markdown);

const tables = () => [...opened.root.querySelectorAll(".milkdown-table-block")] as HTMLElement[];
const isFull = (table: HTMLElement) => table.querySelector('[data-role="col-drag-handle"]') !== null;

/** The position just inside the first cell of the `index`th table. */
function insideTable(index: number): number {
  const view = opened.editor.view();
  const starts: number[] = [];
  view.state.doc.forEach((node, offset) => {
    if (node.type.name === "table") starts.push(offset);
  });
  return starts[index] + 4;
}

test("tables open plainly, in the same markup the theme styles, and keep the text", () => {
  expect(tables()).toHaveLength(2);
  for (const table of tables()) {
    expect(isFull(table)).toBe(false);
    expect(table.querySelector(":scope > div > .table-wrapper > table.children > tbody.content-dom")?.textContent).toMatch(/[A-D]/);
  }
  expect(opened.editor.markdown()).toBe(markdown);
});

test("a table becomes the full view when the selection enters it; the other stays plain", () => {
  const view = opened.editor.view();
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, insideTable(0))));
  expect(isFull(tables()[0])).toBe(true);
  expect(isFull(tables()[1])).toBe(false);
  view.dispatch(view.state.tr.insertText("x"));
  expect(opened.editor.markdown()).toContain("| xA |");
  expect(isFull(tables()[0])).toBe(true);
});

test("the pointer coming over a table makes it full, and leaving it keeps it so", () => {
  tables()[1].dispatchEvent(new Event("pointerenter"));
  expect(isFull(tables()[1])).toBe(true);
  const view = opened.editor.view();
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1)));
  expect(tables().map(isFull)).toEqual([true, true]);
  expect(opened.editor.markdown().endsWith("| C | D |\n| - | - |\n| 3 | 4 |\n")).toBe(true);
});
