// A clean tab whose file cannot be read at the next start (a drive not mounted
// yet) comes back with the text it had, in the real window; once the file is
// back with other bytes, Save asks before it replaces them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, openFileTab, sleep, startSession, waitFor, waitForAnswer, xdotool } from "./lib/desktop.mjs";

const statusText = (session) => session.eval(`return document.querySelector("[data-testid=statusbar]")?.textContent ?? "";`);

test("a clean file missing at start keeps its text, and a save over it once it is back asks first", { timeout: 120000 }, async () => {
  const home = makeHome();
  const path = join(home.dir, "notes.md");
  const away = join(home.dir, "unmounted.md");
  const text = "# Notes\n\nField notes from the survey.\n";
  writeFileSync(path, text);
  const first = await startSession(home);
  try {
    await openFileTab(first, path, { id: "notes", mode: "source" });
    const read = await waitForAnswer(first, `return document.querySelector("[data-testid=source-editor]")?.value.length === ${text.length};`, 40000, 200);
    assert.ok(read.value, "the file is shown");
    await sleep(1500);
  } finally {
    await first.close();
  }

  // The page's own record is lost, as when the program is killed before page storage
  // reaches the disk; the record in the data folder remains.
  rmSync(join(home.env.XDG_DATA_HOME, "app.corvel.desktop", "localstorage"), { recursive: true, force: true });
  renameSync(path, away);
  const second = await startSession(home);
  try {
    const told = await waitFor(async () => (await statusText(second)).includes("notes.md is missing on disk."), 40000, 100);
    assert.ok(told.value, "the missing file is reported");
    const kept = await second.eval(`return document.querySelector("[data-testid=source-editor]").value;`);
    assert.equal(kept, text, "the tab holds the file's last text");

    // The drive is back, and the file was changed elsewhere meanwhile.
    writeFileSync(path, "# Notes\n\nEdited on another machine.\n");
    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);
    const asked = await waitFor(
      () => second.eval(`return document.querySelector("[data-testid=confirm-dialog]")?.textContent ?? null;`),
      5000,
      100,
    );
    assert.match(asked.value ?? "", /Replace the file on disk\?/);
    xdotool(["key", "Escape"]);
    await sleep(500);
    assert.equal(readFileSync(path, "utf8"), "# Notes\n\nEdited on another machine.\n", "nothing was written");
  } finally {
    await second.close();
    home.remove();
  }
});
