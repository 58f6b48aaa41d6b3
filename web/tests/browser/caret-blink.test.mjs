// The caret blink on the editors' real DOM in Chromium: each phase hides only the
// element that draws the focused editor's caret, never a mark on the page root.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startServer } from "./harness.mjs";
import { openWithTabs } from "./editor-helpers.mjs";

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  await server?.stop();
});

const markdown = ["A paragraph to click in.", "", "```js", "const x = 1;", "```", "", "Closing words."].join("\n");

/** Waits for the off phase of the blink and returns what it marked. */
function offPhase(page) {
  return page.waitForFunction(() => {
    const marked = [...document.querySelectorAll("[data-caret-off]")];
    if (marked.length === 0) return null;
    return {
      marked: marked.map((e) => e.className),
      visibility: getComputedStyle(marked[0]).visibility,
      rootAttributes: document.documentElement.getAttributeNames(),
    };
  }, null, { timeout: 3000, polling: 20 }).then((handle) => handle.jsonValue());
}

/** Waits for the on phase that follows. */
const onPhase = (page) => page.waitForFunction(() => !document.querySelector("[data-caret-off]"), null, { timeout: 3000, polling: 20 });

for (const theme of ["light", "dark"])
  test(`${theme}: the formatted editor's caret and a code block's caret blink on their own elements`, async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown }], { theme });
    try {
      await page.waitForSelector(".cm-content");
      const rootAttributes = await page.evaluate(() => document.documentElement.getAttributeNames());

      await page.click(".ProseMirror p");
      const prose = await offPhase(page);
      assert.equal(prose.marked.length, 1);
      assert.match(prose.marked[0], /prosemirror-virtual-cursor/);
      assert.equal(prose.visibility, "hidden");
      assert.deepEqual(prose.rootAttributes, rootAttributes);
      await onPhase(page);
      assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector(".prosemirror-virtual-cursor")).visibility), "visible");

      await page.click(".cm-content");
      const code = await offPhase(page);
      assert.equal(code.marked.length, 1);
      assert.match(code.marked[0], /cm-cursorLayer/);
      assert.equal(code.visibility, "hidden");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

test("the drawn caret follows typed keys to where the text caret is", async () => {
  const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: "First line of text.\n\nSecond line.\n" }]);
  try {
    await page.waitForSelector(".ProseMirror p");
    // Where the caret element is drawn, beside where the selection's collapsed range is.
    const gap = () =>
      page.evaluate(
        () =>
          new Promise((resolve) =>
            requestAnimationFrame(() =>
              requestAnimationFrame(() => {
                const range = getSelection().getRangeAt(0).cloneRange();
                range.collapse(true);
                const rects = range.getClientRects();
                const text = rects[rects.length - 1] ?? { left: NaN, top: NaN };
                const caret = document.querySelector(".prosemirror-virtual-cursor")?.getBoundingClientRect() ?? { left: NaN, top: NaN };
                resolve({ left: Math.abs(caret.left + 1 - text.left), top: Math.abs(caret.top - text.top), height: caret.height });
              }),
            ),
          ),
      );
    const near = (at, what) => {
      assert.ok(at.left <= 2 && at.top <= 2 && at.height > 10, `${what}: ${JSON.stringify(at)}`);
    };
    await page.click(".ProseMirror p");
    await page.keyboard.press("End");
    near(await gap(), "after a click and End");
    await page.keyboard.type(" More words");
    near(await gap(), "after typing");
    await page.keyboard.press("Home");
    await page.keyboard.type("Now ");
    near(await gap(), "after typing at the start of a line");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
