// Real documents in the real window: open through the native dialog, edit in
// the source view, save to disk, the quit guard, and the session across restarts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync, readFileSync, unlinkSync } from "node:fs";
import { join } from "node:path";
import { makeHome, startSession, editorWindow, xdotool, sleep, waitFor } from "./lib/desktop.mjs";

const ORIGINAL = "# Notes\n\nFirst line.\n";

async function focusEditor(session) {
  const win = await editorWindow();
  xdotool(["windowfocus", "--sync", win]);
  await sleep(800);
  return win;
}

/** Opens `path` through File > Open's native dialog. */
async function openThroughDialog(session, path) {
  xdotool(["key", "--clearmodifiers", "ctrl+o"]);
  const dialog = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Open$"]).split("\n")[0], 5000, 100);
  assert.ok(dialog.value, "open dialog shown");
  await sleep(800);
  xdotool(["windowfocus", "--sync", dialog.value]);
  xdotool(["key", "ctrl+l"]);
  await sleep(300);
  xdotool(["type", "--delay", "10", path]);
  await sleep(400);
  xdotool(["key", "Return"]);
  const name = path.split("/").pop();
  const opened = await waitFor(() => session.eval(`return [...document.querySelectorAll("[role=tab]")].some((t) => t.textContent.includes(${JSON.stringify(name.replace(/\.md$/, ""))}));`), 5000, 100);
  assert.ok(opened.value, "the file's tab is open");
}

/** Shows the active tab as Markdown text and puts the caret at its end. */
async function sourceView(session) {
  const has = await session.eval(`return !!document.querySelector("[data-testid=source-editor]");`);
  if (!has) xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
  const ready = await waitFor(() => session.eval(`const t = document.querySelector("[data-testid=source-editor]");
    if (!t) return false; t.focus(); t.setSelectionRange(t.value.length, t.value.length); return true;`), 3000, 100);
  assert.ok(ready.value, "source view shown");
}

const sourceText = (session) => session.eval(`return document.querySelector("[data-testid=source-editor]").value;`);
const statusText = (session) => session.eval(`return document.querySelector("[data-testid=statusbar]").textContent;`);

test("open a file, edit it, save it to disk; quitting with unsaved text asks", async () => {
  const home = makeHome();
  const file = join(home.dir, "notes.md");
  writeFileSync(file, ORIGINAL);
  const session = await startSession(home);
  try {
    await focusEditor(session);
    await openThroughDialog(session, file);
    await sourceView(session);
    assert.equal(await sourceText(session), ORIGINAL);

    xdotool(["type", "--delay", "20", "Added."]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);
    const saved = await waitFor(() => readFileSync(file, "utf8") === ORIGINAL + "Added.", 5000, 100);
    assert.ok(saved.value, `file written: ${JSON.stringify(readFileSync(file, "utf8"))}`);
    const shown = await waitFor(async () => (await statusText(session)).includes("Saved"), 3000, 100);
    assert.ok(shown.value, "status says Saved");

    // Unsaved text: Quit leaves the window open and asks.
    await sourceView(session);
    xdotool(["type", "--delay", "20", " More"]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+q"]);
    const asked = await waitFor(() => session.eval(`const d = document.querySelector("[data-testid=confirm-dialog]"); return d ? d.textContent : null;`), 3000, 100);
    assert.match(asked.value ?? "", /Quit without saving\?/);
    assert.equal(readFileSync(file, "utf8"), ORIGINAL + "Added.", "nothing written by the question");
  } finally {
    await session.close();
    home.remove();
  }
});

test("the session comes back after a restart: unsaved text, disk changes, missing files", async () => {
  const home = makeHome();
  const dirty = join(home.dir, "dirty.md");
  const clean = join(home.dir, "clean.md");
  const gone = join(home.dir, "gone.md");
  for (const f of [dirty, clean, gone]) writeFileSync(f, ORIGINAL);

  const first = await startSession(home);
  try {
    await focusEditor(first);
    await openThroughDialog(first, clean);
    await openThroughDialog(first, gone);
    await openThroughDialog(first, dirty);
    await sourceView(first);
    xdotool(["type", "--delay", "20", "Unsaved words."]);
    await sleep(800);  // past the session's write delay
  } finally {
    await first.close();
  }

  writeFileSync(clean, "# Changed on disk\n");
  unlinkSync(gone);

  const second = await startSession(home);
  try {
    await focusEditor(second);
    const tabs = await waitFor(async () => {
      const names = await second.eval(`return [...document.querySelectorAll("[role=tab]")].map((t) => t.textContent);`);
      return names.length >= 3 && names;
    }, 5000, 100);
    assert.ok(tabs.value, "three tabs restored");
    const message = await waitFor(async () => (await statusText(second)).includes("gone.md is missing on disk. Save to write it again."), 5000, 100);
    assert.ok(message.value, "missing file reported");

    await sourceView(second);
    assert.equal(await sourceText(second), ORIGINAL + "Unsaved words.", "unsaved text restored in the active tab");

    // The clean tab shows the file as it is on disk now.
    const cleanTab = await second.eval(`const t = [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.includes("clean")); t.click(); return true;`);
    assert.ok(cleanTab);
    await sourceView(second);
    const text = await waitFor(async () => (await sourceText(second)) === "# Changed on disk\n", 3000, 100);
    assert.ok(text.value, "disk text shown for the clean tab");
  } finally {
    await second.close();
    home.remove();
  }
});
