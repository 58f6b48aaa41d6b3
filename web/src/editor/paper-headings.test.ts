import { afterEach, expect, test } from "vitest";
import { headingReachCss, headingReachStyleId, keepHeadingsWithNext } from "./paper-headings";

/** An editable area of `blocks` (tag or markup, and screen height), as the editor draws one. */
function page(blocks: [string, number][]): HTMLElement {
  const frame = document.createElement("div");
  frame.className = "editor-frame";
  frame.innerHTML = `<div class="milkdown"><div class="ProseMirror"></div></div>`;
  const editable = frame.querySelector(".ProseMirror")!;
  for (const [markup, height] of blocks) {
    const template = document.createElement("template");
    template.innerHTML = markup;
    const block = template.content.firstElementChild as HTMLElement;
    Object.defineProperty(block, "offsetHeight", { value: height });
    editable.append(block);
  }
  document.body.append(frame);
  return frame;
}

afterEach(() => {
  document.body.replaceChildren();
  document.getElementById(headingReachStyleId)?.remove();
});

test.each([
  ["a short code block", `<div class="milkdown-code-block"><pre class="paper-copy paper-short"></pre></div>`, 100, 93],
  ["a table", `<div class="milkdown-table-block"><table></table></div>`, 200, 178],
  ["a diagram", `<div class="mermaid-block"></div>`, 300, 263],
  ["a picture taller than most of a page", `<div class="milkdown-image-block"></div>`, 1200, 800],
])("a heading before %s reaches over its height on paper", (_, markup, height, reach) => {
  page([
    ["<p>Before.</p>", 30],
    ["<h2>Section</h2>", 40],
    [markup, height],
  ]);
  expect(headingReachCss(document, 1000)).toBe(
    `@media print {\n  .editor-frame .milkdown .ProseMirror > :nth-child(2) { --keep-with-next: ${reach}px !important; }\n}\n`,
  );
});

test("headings before text, a long code block, or of level five, and a last heading keep the styles' own reach", () => {
  page([
    ["<h1>Title</h1>", 40],
    ["<p>Text.</p>", 30],
    ["<h3>Code</h3>", 30],
    [`<div class="milkdown-code-block"><pre class="paper-copy"></pre></div>`, 600],
    ["<h5>Small</h5>", 20],
    [`<div class="milkdown-table-block"><table></table></div>`, 200],
    ["<h2>Last</h2>", 40],
  ]);
  expect(headingReachCss(document, 1000)).toBe("");
});

test("the measured reaches hold until the print ends", () => {
  page([
    ["<h2>Section</h2>", 40],
    [`<blockquote><p>Quoted.</p></blockquote>`, 40],
  ]);
  keepHeadingsWithNext(1000);
  keepHeadingsWithNext(1000);
  expect(document.querySelectorAll(`#${headingReachStyleId}`)).toHaveLength(1);
  expect(document.getElementById(headingReachStyleId)?.textContent).toContain(":nth-child(1) { --keep-with-next: 42px !important; }");
  window.dispatchEvent(new Event("afterprint"));
  expect(document.getElementById(headingReachStyleId)).toBeNull();
});
