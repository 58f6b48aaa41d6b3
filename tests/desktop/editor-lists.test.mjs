// List numbers in the real window follow every kind of change made with the keys:
// an undone removal, and items copied and pasted at the end of their list.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, openFileTab, sleep, startSession, waitFor, waitForAnswer, xdotool } from "./lib/desktop.mjs";

const labelList = `[...document.querySelectorAll(".ProseMirror .milkdown-list-item-block .label")].map((label) => label.textContent)`;
const labels = `return ${labelList};`;

/**
 * Selects from the start (or end) of the item text `from` to the start (or end) of the item
 * text `to`; the same place twice puts the caret there.
 */
const select = (from, fromEnd, to, toEnd) => `const items = [...document.querySelectorAll(".ProseMirror .milkdown-list-item-block p")];
  const place = (text, end) => {
    const node = items.find((p) => p.textContent === text).firstChild;
    return [node, end ? node.length : 0];
  };
  document.querySelector(".ProseMirror").focus();
  const range = document.createRange();
  range.setStart(...place(${JSON.stringify(from)}, ${fromEnd}));
  range.setEnd(...place(${JSON.stringify(to)}, ${toEnd}));
  getSelection().removeAllRanges();
  getSelection().addRange(range);`;

const numbered = (count) => Array.from({ length: count }, (_label, index) => `${index + 1}.`);

test("a numbered list keeps counting from 1 through removal, undo, copy and paste", async () => {
  const home = makeHome();
  const path = join(home.dir, "steps.md");
  writeFileSync(path, "1. one\n2. two\n3. three\n4. four\n5. five\n");
  const session = await startSession(home);
  try {
    await openFileTab(session, path, { id: "steps" });
    const shown = await waitForAnswer(session, `return ${labelList}.length === 5;`, 30000);
    assert.ok(shown.value, "the list shows in the formatted view");

    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(500);
    const keys = async (sequence, selection) => {
      if (selection) await session.eval(select(...selection));
      await sleep(200);
      xdotool(["key", "--clearmodifiers", sequence]);
      await sleep(300);
    };
    const labelsOnceThere = async (count) => {
      await waitFor(async () => (await session.eval(labels)).length === count, 5000, 100);
      return session.eval(labels);
    };

    // The first item removed, then the removal undone: the item is back and the list counts from 1 again.
    await keys("BackSpace", ["one", false, "two", false]);
    assert.deepEqual(await labelsOnceThere(4), numbered(4));
    await keys("ctrl+z");
    assert.deepEqual(await labelsOnceThere(5), numbered(5));

    // Items 1-2 copied and pasted into a new item at the end.
    await keys("ctrl+c", ["one", false, "two", true]);
    await keys("Return", ["five", true, "five", true]);
    await keys("ctrl+v");
    assert.deepEqual(await labelsOnceThere(7), numbered(7));
    await keys("ctrl+z");
    assert.deepEqual(await labelsOnceThere(6), numbered(6));
  } finally {
    await session.close();
    home.remove();
  }
});
