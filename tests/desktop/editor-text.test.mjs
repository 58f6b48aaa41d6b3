// The formatted view in the real window keeps the user's bytes: a CR LF file with
// front matter is opened, one paragraph is typed in, and saving writes every other
// line back exactly as it was on disk.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, openFileTab, sleep, startSession, waitFor, waitForAnswer, xdotool } from "./lib/desktop.mjs";

const original = [
  "---",
  "title: Field notes",
  "tags: [river, survey]",
  "---",
  "",
  "Field notes",
  "===========",
  "",
  "* Water level is *low*",
  "* Banks are dry",
  "",
  "The survey starts at dawn.",
  "",
  "",
  "See [the map][map] for the route.",
  "",
  "[map]: ./map.png",
  "",
].join("\r\n");

test("a CR LF file with front matter, edited in the formatted view and saved, keeps every other byte", async () => {
  const home = makeHome();
  const path = join(home.dir, "notes.md");
  writeFileSync(path, original);
  const session = await startSession(home);
  try {
    await openFileTab(session, path, { id: "notes" });
    const shown = await waitForAnswer(session, `return [...document.querySelectorAll(".ProseMirror p")].some((p) => p.textContent === "The survey starts at dawn.");`, 15000);
    assert.ok(shown.value, "the document shows in the formatted view");
    await sleep(500);
    assert.equal(await session.eval(`return document.querySelector('[role="tab"] .tab-dirty');`), null, "opening leaves the tab clean");

    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(500);
    await session.eval(`const target = [...document.querySelectorAll(".ProseMirror p")].find((p) => p.textContent === "The survey starts at dawn.");
      document.querySelector(".ProseMirror").focus();
      const range = document.createRange();
      range.selectNodeContents(target);
      range.collapse(false);
      getSelection().removeAllRanges();
      getSelection().addRange(range);`);
    await sleep(200);
    xdotool(["type", "--delay", "30", " Bring boots."]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);

    const expected = original.replace("The survey starts at dawn.", "The survey starts at dawn. Bring boots.");
    const saved = await waitFor(() => readFileSync(path, "utf8") === expected, 8000, 100);
    assert.equal(readFileSync(path, "utf8"), expected);
    assert.ok(saved.value);
  } finally {
    await session.close();
    home.remove();
  }
});

test("a click right of a short table cell's text puts the caret there, and typing adds to the cell", async () => {
  const home = makeHome();
  const path = join(home.dir, "week.md");
  const table = "| Day | Plan |\r\n|-----|------|\r\n| Mon | ü |\r\n| Tue | A longer plan for the day |\r\n\r\nAfter the table.\r\n";
  writeFileSync(path, table);
  const session = await startSession(home);
  try {
    await openFileTab(session, path, { id: "week" });
    const cell = `[...document.querySelectorAll(".ProseMirror td")].find((td) => td.textContent.trim() === "ü")`;
    const shown = await waitForAnswer(session, `return !!${cell};`, 15000);
    assert.ok(shown.value, "the table shows in the formatted view");
    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(500);
    const bar = await session.eval("return window.outerHeight - window.innerHeight;");
    // Right of the text, inside the cell; the pointer comes over the table first, as a hand would.
    const spot = () =>
      session.eval(`const td = ${cell};
        const range = document.createRange();
        range.selectNodeContents(td.querySelector("p") ?? td);
        const text = range.getBoundingClientRect();
        const box = td.getBoundingClientRect();
        return [Math.round(Math.min(text.right + 40, box.right - 8)), Math.round((box.top + box.bottom) / 2)];`);
    let [x, y] = await spot();
    xdotool(["mousemove", "--window", win, String(x), String(y + bar)]);
    await sleep(800);
    [x, y] = await spot();
    xdotool(["mousemove", "--window", win, String(x), String(y + bar), "click", "1"]);
    const caret = await waitForAnswer(
      session,
      `const at = getSelection(); return at.isCollapsed && ${cell}.contains(at.focusNode) && !document.querySelector(".ProseMirror-selectednode");`,
      5000,
    );
    assert.ok(caret.value, "a text caret in the cell, no node selected");
    xdotool(["type", "--delay", "60", "Z9"]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);

    const expected = table.replace("| ü |", "| üZ9 |");
    await waitFor(() => readFileSync(path, "utf8") === expected, 8000, 100);
    assert.equal(readFileSync(path, "utf8"), expected);
  } finally {
    await session.close();
    home.remove();
  }
});
