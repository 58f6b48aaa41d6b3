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
