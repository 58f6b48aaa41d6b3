// End-to-end checks of the formatted editor in Chromium: text fidelity, blank lines,
// page breaks, the slash menu, diagrams and theme changes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { startServer } from "./harness.mjs";
import { byTestId, caretAtEnd, openWithTabs, storedTab } from "./editor-helpers.mjs";

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  await server?.stop();
});

/** Every block kind the editor formats, with one to three blank lines between blocks and two before the first. */
const everyBlock = [
  "",
  "",
  "# Every block",
  "",
  "A paragraph with **strong**, *emphasis*, `code`, ~~struck~~, a [link](https://example.com) and math $a^2+b^2$.",
  "",
  "",
  "## Second heading",
  "",
  "",
  "",
  "- bullet one",
  "- bullet two",
  "  - nested",
  "",
  "1. first",
  "2. second",
  "",
  "- [ ] open task",
  "- [x] done task",
  "",
  "",
  "> A quotation",
  "> over two lines",
  "",
  "---",
  "",
  "```js",
  "const x = 1;",
  "",
  "",
  "let y = 2;",
  "```",
  "",
  "| Name | Value |",
  "| ---- | ----: |",
  "| a    |     1 |",
  "",
  "$$",
  "E = mc^2",
  "$$",
  "",
  "Plain words here.",
  "",
  "",
  "",
  "Footnote reference[^1].",
  "",
  "![A small picture](pics/a.png)",
  "",
  "\\pagebreak",
  "",
  "```mermaid",
  "flowchart LR",
  "    A --> B",
  "```",
  "",
  "[^1]: The footnote text.",
  "",
].join("\n");

/** Waits until the shown slash menu holds exactly the one item with this label. */
function onlySlashItem(page, label) {
  return page.waitForFunction((wanted) => {
    const items = [...document.querySelectorAll('.milkdown-slash-menu[data-show="true"] li[data-index]')];
    return items.length === 1 && items[0].lastElementChild.textContent === wanted;
  }, label);
}

describe("formatted editor in a plain browser", () => {
  for (const [name, ending] of [
    ["LF", "\n"],
    ["CR LF", "\r\n"],
  ]) {
    test(`a document with every block kind stays byte-identical through open, edit elsewhere and save (${name})`, async () => {
      const text = everyBlock.replaceAll("\n", ending);
      const { page, errors, close } = await openWithTabs(server.origin, [{ path: "every.md", markdown: text }]);
      try {
        await page.waitForSelector(".mermaid-figure svg");
        await page.waitForTimeout(400);
        const opened = await storedTab(page, 0, () => true);
        assert.equal(opened.markdown, text);
        assert.equal(opened.savedMarkdown, text);
        assert.equal(await page.$('[role="tab"][aria-selected="true"] .tab-dirty'), null);

        await page.evaluate(() => {
          const target = [...document.querySelectorAll(".ProseMirror p")].find((p) => p.textContent === "Plain words here.");
          const range = document.createRange();
          range.selectNodeContents(target);
          range.collapse(false);
          getSelection().removeAllRanges();
          getSelection().addRange(range);
        });
        await page.waitForTimeout(50);
        await page.keyboard.type(" More");
        const expected = text.replace("Plain words here.", "Plain words here. More");
        const edited = await storedTab(page, 0, (tab) => tab.markdown !== text);
        assert.equal(edited.markdown, expected);

        const [download] = await Promise.all([page.waitForEvent("download"), page.click(byTestId("save-button"))]);
        assert.equal(await readFile(await download.path(), "utf8"), expected);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  test("the guide opens clean and draws its diagram", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: "" }]);
    try {
      await page.click(byTestId("guide-button"));
      await page.waitForSelector(".mermaid-figure svg");
      await page.waitForTimeout(400);
      const guide = await storedTab(page, 1, (tab) => tab.path === "corvel:guide");
      assert.equal(guide.markdown, guide.savedMarkdown);
      assert.equal(await page.$('[role="tab"][aria-selected="true"] .tab-dirty'), null);
      assert.ok(await page.$(".ProseMirror .page-break"));
      // Math is drawn as it comes near the view.
      await page.locator('.ProseMirror [data-type="math_inline"]').first().scrollIntoViewIfNeeded();
      await page.waitForSelector(".ProseMirror .katex");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("an empty document shows the placeholder; any content hides it", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: "" }]);
    try {
      assert.equal(
        await page.getAttribute(".ProseMirror p.crepe-placeholder", "data-placeholder"),
        "Write, or type / to insert",
      );
      await page.keyboard.type("a");
      await page.waitForSelector(".ProseMirror .crepe-placeholder", { state: "detached" });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("table handles: hidden ones leave the layout away from the pointer; over a table they sit beside the hovered cell", async () => {
    const table = "| Name | Value |\n| ---- | ----- |\n| one | 1 |\n| two | 2 |\n";
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: `Before.\n\n${table}\nAfter.\n` }]);
    try {
      await page.waitForSelector(".milkdown-table-block td");
      await page.mouse.move(5, 5);
      const displays = () =>
        page.$$eval(".milkdown-table-block .handle[data-show='false']", (handles) => handles.map((handle) => getComputedStyle(handle).display));
      // A table the pointer has not reached yet is drawn without handles at all.
      assert.ok((await displays()).every((display) => display === "none"));
      await page.hover(".milkdown-table-block");
      await page.waitForSelector(".milkdown-table-block [data-role='col-drag-handle']");
      await page.mouse.move(5, 5);
      assert.deepEqual([...new Set(await displays())], ["none"]);

      const cell = await page.$(".milkdown-table-block tbody tr:nth-child(2) td:nth-child(2)");
      await cell.hover();
      const col = await page.waitForSelector(".cell-handle[data-role='col-drag-handle'][data-show='true']");
      const row = await page.waitForSelector(".cell-handle[data-role='row-drag-handle'][data-show='true']");
      await page.waitForTimeout(300);
      const rect = (selector) => page.$eval(selector, (element) => element.getBoundingClientRect().toJSON());
      const header = await rect(".milkdown-table-block tr:first-child > :nth-child(2)");
      const line = await rect(".milkdown-table-block tbody tr:nth-child(2)");
      const near = (a, b) => Math.abs(a - b) <= 1.5;
      // Centred on the top edge of its column; centred on the left edge of its row.
      const colBox = await col.boundingBox();
      assert.ok(near(colBox.y + colBox.height / 2, header.top), `${colBox.y + colBox.height / 2} vs ${header.top}`);
      assert.ok(near(colBox.x + colBox.width / 2, header.left + header.width / 2));
      const rowBox = await row.boundingBox();
      assert.ok(near(rowBox.x + rowBox.width / 2, line.left), `${rowBox.x + rowBox.width / 2} vs ${line.left}`);
      assert.ok(near(rowBox.y + rowBox.height / 2, line.top + line.height / 2));

      // Close to a column's left edge the insert line stands on that edge.
      const cellBox = await cell.boundingBox();
      await page.mouse.move(cellBox.x + 2, cellBox.y + cellBox.height / 2);
      const insertLine = await page.waitForSelector(".line-handle[data-role='y-line-drag-handle'][data-show='true']");
      await page.waitForTimeout(300);
      const lineBox = await insertLine.boundingBox();
      assert.ok(near(lineBox.x, cellBox.x), `${lineBox.x} vs ${cellBox.x}`);

      await page.mouse.move(5, 5);
      await page.waitForTimeout(300);
      assert.deepEqual([...new Set(await displays())], ["none"]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the drop line of a dragged block lies on the edge of the block it would land by, with the document scrolled", async () => {
    const paragraphs = Array.from({ length: 40 }, (_, i) => `Paragraph ${i + 1} with enough words to fill a line.`).join("\n\n");
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: `${paragraphs}\n` }]);
    try {
      // The document scrolled, so a line placed against the stage rather than the window would be far off.
      const target = await page.evaluate(() => {
        const frame = document.querySelector(".editor-frame:not([hidden])");
        frame.scrollTop = 400;
        const block = [...document.querySelectorAll(".ProseMirror > p")].find((p) => p.getBoundingClientRect().top > 300);
        const box = block.getBoundingClientRect();
        const at = { clientX: box.left + 20, clientY: box.top + 3 };
        block.dispatchEvent(new DragEvent("dragover", { dataTransfer: new DataTransfer(), bubbles: true, cancelable: true, ...at }));
        return { top: box.top, bottom: box.bottom, left: box.left, right: box.right };
      });
      const line = await page.waitForSelector(".milkdown-drop-indicator", { state: "visible" });
      // Shown in place at once: no slide in from a corner of the window or the stage.
      await page.waitForTimeout(50);
      const box = await line.boundingBox();
      const middle = box.y + box.height / 2;
      // On the block's top edge or, across the gap above it, the previous block's bottom edge.
      assert.ok(middle > target.top - 40 && middle < target.top + 3, `line at ${middle}, block top ${target.top}`);
      assert.ok(Math.abs(box.x - target.left) <= 1.5, `line from ${box.x}, block from ${target.left}`);
      assert.ok(Math.abs(box.x + box.width - target.right) <= 1.5, `line to ${box.x + box.width}, block to ${target.right}`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("typing \\pagebreak makes a break with the cursor in an empty paragraph after it; a comment marker shows as one and stays as written", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [
      { markdown: "" },
      { path: "marker.md", markdown: "Before\n\n<!-- PageBreak -->\n\nAfter\n" },
    ]);
    try {
      await page.keyboard.type("Before\n\\pagebreak");
      await page.waitForSelector(".ProseMirror .page-break");
      await page.keyboard.type("after");
      const typed = await storedTab(page, 0, (tab) => tab.markdown.includes("after"));
      assert.equal(typed.markdown, "Before\n\n\\pagebreak\n\nafter\n");
      assert.equal(await page.textContent(".ProseMirror .page-break"), "Page break");

      await page.click('[role="tab"]:nth-child(2)');
      await page.waitForSelector(".ProseMirror .page-break");
      await page.waitForTimeout(300);
      const marker = await storedTab(page, 1, () => true);
      assert.equal(marker.markdown, "Before\n\n<!-- PageBreak -->\n\nAfter\n");
      assert.equal(marker.savedMarkdown, marker.markdown);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the slash menu appends Page break and Diagram to its Text group, and both insert their block", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: "" }]);
    try {
      await page.keyboard.type("/");
      await page.waitForSelector('.milkdown-slash-menu[data-show="true"]');
      const groups = await page.$$eval(".milkdown-slash-menu .menu-group", (nodes) =>
        nodes.map((group) => [group.querySelector("h6").textContent, [...group.querySelectorAll("li")].map((li) => li.lastElementChild.textContent)]),
      );
      assert.deepEqual(groups, [
        ["Text", ["Text", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5", "Heading 6", "Quote", "Divider", "Page break", "Diagram"]],
        ["List", ["Bullet List", "Ordered List", "Task List"]],
        ["Advanced", ["Image", "Code", "Table", "Math"]],
      ]);

      await page.keyboard.type("page");
      await onlySlashItem(page, "Page break");
      await page.keyboard.press("Enter");
      await page.waitForSelector(".ProseMirror .page-break");
      await page.keyboard.type("x");
      assert.equal((await storedTab(page, 0, (tab) => tab.markdown.includes("x"))).markdown, "\\pagebreak\n\nx\n");

      await page.keyboard.press("Enter");
      await page.keyboard.type("/diag");
      await onlySlashItem(page, "Diagram");
      await page.keyboard.press("Enter");
      await page.waitForSelector(".ProseMirror .mermaid-figure svg");
      await page.keyboard.type("y");
      const stored = await storedTab(page, 0, (tab) => tab.markdown.includes("y"));
      assert.equal(stored.markdown, "\\pagebreak\n\nx\n\n```mermaid\nflowchart LR\n    A[Start] --> B[Next]\n```\n\ny\n");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the drawn caret has the theme's colour while the editor has focus, none without it, and the root carries no caret colour", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: "Intro\n\nOutro\n" }]);
    try {
      await caretAtEnd(page, "p");
      await page.keyboard.type("x");
      const caret = () =>
        page.$eval(".drawn-caret-layer > .prosemirror-virtual-cursor", (cursor) => {
          const style = getComputedStyle(cursor);
          return { style: style.borderLeftStyle, width: style.borderLeftWidth };
        });
      assert.deepEqual(await caret(), { style: "solid", width: "2px" });
      // A colour set on the root would be inherited by every block, so each focus change would restyle them all.
      const rootColour = await page.$eval(".ProseMirror", (root) => getComputedStyle(root).getPropertyValue("--prosemirror-virtual-cursor-color"));
      assert.equal(rootColour.trim(), "");
      await page.$eval(".ProseMirror", (root) => root.blur());
      assert.equal((await caret()).style, "none");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a typed mermaid fence stays code until the cursor leaves it, then draws", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: "Intro\n\nOutro\n" }]);
    try {
      await caretAtEnd(page, "p");
      await page.keyboard.press("Enter");
      await page.keyboard.type("```mermaid ");
      await page.waitForSelector(".ProseMirror .milkdown-code-block .cm-content");
      await page.keyboard.type("flowchart LR\n");
      await page.keyboard.type("A --> B");
      await page.waitForTimeout(300);
      assert.equal(await page.$(".ProseMirror .mermaid-block"), null);
      assert.ok(await page.$(".ProseMirror .milkdown-code-block"));

      await page.click('.ProseMirror > p:has-text("Outro")');
      await page.waitForSelector(".ProseMirror .mermaid-figure svg");
      assert.equal(await page.$(".ProseMirror .milkdown-code-block"), null);
      const stored = await storedTab(page, 0, (tab) => tab.markdown.includes("A --> B"));
      assert.match(stored.markdown, /```mermaid\nflowchart LR\nA --> B\n```/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("an invalid diagram shows its note; an empty one says so; clicking edits the source", async () => {
    const text = "Intro\n\n```mermaid\nthis is not a diagram\n```\n\n```mermaid\n```\n\nEnd\n";
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: text }]);
    try {
      await page.waitForSelector(".mermaid-figure.mermaid-error .mermaid-note");
      const note = await page.textContent(".mermaid-figure.mermaid-error .mermaid-note");
      assert.ok(note.length > 0 && note.length <= 240, note);
      assert.doesNotMatch(note, /^Error:/);
      assert.doesNotMatch(note, /\n/);
      const empty = await page.$$eval(".mermaid-figure", (figures) =>
        figures.map((figure) => [figure.className, figure.textContent]),
      );
      assert.deepEqual(empty[1], ["mermaid-figure", "Empty diagram"]);

      await page.click(".mermaid-block >> nth=0");
      await page.waitForSelector('.mermaid-block[data-editing="true"] .mermaid-source');
      assert.equal(await page.evaluate(() => document.activeElement?.className), "mermaid-source");
      await page.fill(".mermaid-block >> nth=0 >> .mermaid-source", "flowchart LR\n    X --> Y");
      const committed = await storedTab(page, 0, (tab) => tab.markdown.includes("X --> Y"));
      assert.equal(committed.markdown, text.replace("this is not a diagram", "flowchart LR\n    X --> Y"));
      assert.equal(await page.getAttribute(".mermaid-block >> nth=0", "data-editing"), "true");

      await page.click('.ProseMirror > p:has-text("End")');
      await page.waitForSelector('.mermaid-block[data-editing="false"] .mermaid-figure:not(.mermaid-error) svg');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  /** The drawn diagram's markup, kept in its own shadow root. */
  const drawingMarkup = (page) => page.$eval(".mermaid-figure .mermaid-drawing", (drawing) => drawing.shadowRoot.innerHTML);

  test("switching the theme keeps a fresh edit, redraws diagrams dark and gives code blocks one-dark", async () => {
    const text = "Start\n\n```mermaid\nflowchart LR\n    A --> B\n```\n\n```js\nlet a = 1;\n```\n";
    const { page, errors, close } = await openWithTabs(server.origin, [{ path: "t.md", markdown: text }]);
    try {
      await page.waitForSelector(".mermaid-figure svg");
      const lightSvg = await drawingMarkup(page);
      const codeBackground = () => page.$eval(".milkdown-code-block .cm-editor", (el) => getComputedStyle(el).backgroundColor);
      assert.notEqual(await codeBackground(), "rgb(40, 44, 52)");

      await caretAtEnd(page, "p");
      await page.keyboard.type(" edited");
      await page.keyboard.press("Control+Shift+D");
      await page.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "dark");
      await page.waitForSelector(".mermaid-figure svg");
      const stored = await storedTab(page, 0, (tab) => tab.markdown.startsWith("Start edited"));
      assert.equal(stored.markdown, text.replace("Start", "Start edited"));
      assert.equal(await page.textContent(".ProseMirror p"), "Start edited");
      await page.waitForFunction(
        (before) => document.querySelector(".mermaid-figure .mermaid-drawing")?.shadowRoot?.innerHTML !== before,
        lightSvg,
      );
      assert.match(await drawingMarkup(page), /<style>/, "the diagram keeps its own style sheet");
      // A sheet in the page itself would make the engine restyle the whole document for each draw.
      const pageSheets = await page.evaluate(() =>
        [...document.styleSheets].filter((sheet) => sheet.ownerNode?.textContent?.includes("corvelmermaid")).length,
      );
      assert.equal(pageSheets, 0, "no diagram style sheet in the editor's page");
      assert.equal(await codeBackground(), "rgb(40, 44, 52)");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
