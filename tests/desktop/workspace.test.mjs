// The folder workspace in the real window on a real folder: the native folder
// chooser, the tree, opening, creating and deleting files, and the pane, the
// folder and its expansion across restarts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { makeHome, startSession, editorWindow, xdotool, sleep, waitFor } from "./lib/desktop.mjs";

const row = (path) => `[data-testid=file-row][data-path="${path}"]`;

function makeFolder(home) {
  const folder = join(home.dir, "Project");
  for (const [path, text] of Object.entries({
    "top.md": "# Top\n",
    "notes/plan.md": "# Plan\n",
    "notes/deep/far.md": "# Far\n",
    "other/o.md": "# O\n",
    "other/skip.txt": "not listed\n",
  })) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  return folder;
}

async function focusEditor() {
  const win = await editorWindow();
  xdotool(["windowfocus", "--sync", win]);
  await sleep(800);
}

/** Clicks through the page, so hidden-until-hover buttons are reachable too. */
function press(session, selector) {
  return session.eval(`document.querySelector(arguments[0]).click(); return true;`, [selector]);
}

async function waitForPage(session, script, what, timeout = 5000) {
  const found = await waitFor(() => session.eval(script), timeout, 100);
  assert.ok(found.value, what);
  // Rows lay out their content on the next frame (off-screen rows skip it); WebDriver clicks need it.
  await session.run(`const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  return found.value;
}

const rowPaths = (session) =>
  session.eval(`return [...document.querySelectorAll("[data-testid=file-row]")].map((r) => r.dataset.path);`);
const stored = (session) => session.eval(`return JSON.parse(localStorage.getItem("corvel.workspace.v1"));`);

/** Chooses `folder` in the native folder chooser opened by the pane. */
async function chooseFolder(session, folder) {
  await press(session, "[data-testid=open-folder-button], [data-testid=change-folder]");
  await chooseFolderInOpenChooser(folder);
}

/** Opens the file pane of a fresh window and chooses `folder` in it, until `file` is listed. */
async function openFolderInPane(session, folder, file) {
  await focusEditor();
  await waitForPage(session, `return !!document.querySelector("[data-testid=files-button]");`, "toolbar shown", 20000);
  await session.click("[data-testid=files-button]");
  await waitForPage(session, `return !!document.querySelector("[data-testid=open-folder]");`, "pane invites to open a folder");
  await chooseFolder(session, folder);
  await waitForPage(session, `return !!document.querySelector('${row(file)}');`, `${file} listed`);
}

/** Types `folder` into the native folder chooser once it shows, and accepts it. */
async function chooseFolderInOpenChooser(folder) {
  const dialog = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Open folder$"]).split("\n")[0], 5000, 100);
  assert.ok(dialog.value, "folder chooser shown");
  await sleep(800);
  xdotool(["windowfocus", "--sync", dialog.value]);
  xdotool(["key", "ctrl+l"]);
  await sleep(300);
  xdotool(["type", "--delay", "10", folder]);
  await sleep(600);
  // Drop the chooser's inline completion (a sub-folder name) before accepting.
  xdotool(["key", "Delete"]);
  await sleep(200);
  xdotool(["key", "Return"]);
}

test("open a folder, open, create and delete its files; the pane comes back after a restart", async () => {
  const home = makeHome();
  const folder = makeFolder(home);
  const first = await startSession(home);
  try {
    await openFolderInPane(first, folder, "top.md");
    assert.equal(await first.eval(`return document.querySelector(".file-pane-header h2").textContent;`), "Project");
    assert.deepEqual(await rowPaths(first), ["notes", "notes/deep", "notes/plan.md", "other", "other/o.md", "top.md"]);

    await first.click(row("notes/deep"));
    await waitForPage(first, `return !!document.querySelector('${row("notes/deep/far.md")}');`, "deep folder expanded");

    await first.click(`${row("notes/plan.md")} .file-row-main`);
    await waitForPage(first, `return document.querySelector('${row("notes/plan.md")}').classList.contains("is-active");`, "plan opened");
    assert.equal(await first.eval(`return document.querySelector(".pathlabel").textContent;`), join(folder, "notes/plan.md"));

    // The opened file selected "notes", so the new file lands beside it.
    await first.click("[data-testid=new-file]");
    await waitForPage(first, `return document.activeElement?.dataset.testid === "new-file-name";`, "name field focused");
    xdotool(["type", "--delay", "20", "Ideas"]);
    xdotool(["key", "Return"]);
    await waitForPage(first, `return !!document.querySelector('${row("notes/Ideas.md")}.is-active');`, "Ideas listed and active");
    assert.ok(existsSync(join(folder, "notes/Ideas.md")));
    assert.equal(await first.eval(`return document.querySelector("[data-testid=statusbar]").textContent.includes("Unsaved");`), false);

    // A dirty tab of top.md, then delete the file from the pane.
    await first.click(`${row("top.md")} .file-row-main`);
    await waitForPage(first, `return document.querySelector('${row("top.md")}').classList.contains("is-active");`, "top opened");
    xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
    await waitForPage(first, `const t = document.querySelector("[data-testid=source-editor]"); if (!t) return false;
      t.focus(); t.setSelectionRange(t.value.length, t.value.length); return true;`, "source view");
    xdotool(["type", "--delay", "20", "Unsaved."]);
    await waitForPage(first, `return document.querySelector(".tab-dirty") !== null;`, "tab dirty");
    await press(first, `${row("top.md")} [data-testid=delete-file]`);
    const message = await waitForPage(first, `return document.querySelector("[role=dialog]")?.textContent;`, "delete question");
    assert.match(message, /Delete file\?top\.md has unsaved edits in an open tab\. Deleting the file will lose those edits\./);
    await first.click("[data-testid=confirm-delete]");
    await waitForPage(first, `return !document.querySelector('${row("top.md")}');`, "top.md unlisted");
    assert.equal(existsSync(join(folder, "top.md")), false);
    assert.equal(await first.eval(`return document.querySelector("[role=dialog]");`), null, "no second question");
    const titles = await first.eval(`return [...document.querySelectorAll("[role=tab] .tab-title")].map((t) => t.textContent);`);
    assert.ok(!titles.includes("top") && !titles.includes("Top"), `the deleted file's tab closed: ${titles}`);
    assert.deepEqual(await stored(first), { rootPath: folder, paneOpen: true, expanded: ["notes", "other", "notes/deep"] });
  } finally {
    await first.close();
  }

  const second = await startSession(home);
  try {
    await focusEditor();
    await waitForPage(second, `return !!document.querySelector('${row("notes/deep/far.md")}');`, "folder and expansion restored");
    assert.equal(await second.eval(`return document.querySelector(".app").dataset.files;`), "open");
    assert.deepEqual(await rowPaths(second), [
      "notes",
      "notes/deep",
      "notes/deep/far.md",
      "notes/Ideas.md",
      "notes/plan.md",
      "other",
      "other/o.md",
    ]);
    // Close the folder's tabs so the next start has only the folder to report missing.
    // A restored tab may be dirty if the last session write had not reached the disk; discard it too.
    await second.run(`const done = arguments[arguments.length - 1];
      (async () => {
        const frame = () => new Promise((resolve) => setTimeout(resolve, 50));
        for (let tries = 0; tries < 100 && document.querySelector(".tab-close"); tries++) {
          const discard = document.querySelector("[data-testid=confirm-discard]");
          if (discard) discard.click();
          else document.querySelector(".tab-close").click();
          await frame();
        }
        return !document.querySelector(".tab-close");
      })().then(done);`);
    await waitForPage(second, `return !document.querySelector(".tab-close") && !document.querySelector("[role=dialog]");`, "tabs closed");
    await sleep(1000);
  } finally {
    await second.close();
  }

  // A folder deleted between runs is forgotten, with the system's own words in the status bar.
  rmSync(folder, { recursive: true, force: true });
  const third = await startSession(home);
  try {
    await focusEditor();
    await waitForPage(third, `return !!document.querySelector("[data-testid=open-folder]");`, "invitation shown");
    const toast = await third.eval(`return document.querySelector(".toast").textContent;`);
    assert.equal(toast, "No such file or directory (os error 2)");
    assert.deepEqual(await stored(third), { rootPath: null, paneOpen: true, expanded: ["notes", "other", "notes/deep"] });
  } finally {
    await third.close();
    home.remove();
  }
});

const tabCount = (session) => session.eval(`return document.querySelectorAll("[role=tab]").length;`);
const pathLabel = (session) => session.eval(`return document.querySelector(".pathlabel").textContent;`);

test("a folder opened through a link gives a file one tab under one path, whichever way the pane reaches it", async () => {
  const home = makeHome();
  const target = join(home.dir, "disk", "notes");
  mkdirSync(target, { recursive: true });
  writeFileSync(join(target, "old.md"), "# Old\n");
  const link = join(home.dir, "notes");
  symlinkSync(target, link);
  const session = await startSession(home);
  try {
    await openFolderInPane(session, link, "old.md");

    await session.click("[data-testid=new-file]");
    await waitForPage(session, `return document.activeElement?.dataset.testid === "new-file-name";`, "name field focused");
    xdotool(["type", "--delay", "20", "Ideas"]);
    xdotool(["key", "Return"]);
    await waitForPage(session, `return !!document.querySelector('${row("Ideas.md")}.is-active');`, "Ideas listed and active");
    assert.equal(await pathLabel(session), join(link, "Ideas.md"), "the new tab is named from the chosen folder");
    const tabs = await tabCount(session);

    // Away and back through the tree: the same tab, not a second one.
    await session.click(`${row("old.md")} .file-row-main`);
    await waitForPage(session, `return document.querySelector('${row("old.md")}').classList.contains("is-active");`, "old opened");
    await session.click(`${row("Ideas.md")} .file-row-main`);
    await waitForPage(session, `return document.querySelector('${row("Ideas.md")}').classList.contains("is-active");`, "Ideas active again");
    assert.equal(await tabCount(session), tabs + 1, "only old.md added a tab");
    assert.equal(await pathLabel(session), join(link, "Ideas.md"));

    // Unsaved words in it: the pane's delete question knows of them.
    xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
    await waitForPage(session, `const t = document.querySelector("[data-testid=source-editor]"); if (!t) return false; t.focus(); return true;`, "source view");
    xdotool(["type", "--delay", "20", "Draft."]);
    await waitForPage(session, `return document.querySelector(".tab-dirty") !== null;`, "tab dirty");
    await press(session, `${row("Ideas.md")} [data-testid=delete-file]`);
    const message = await waitForPage(session, `return document.querySelector("[role=dialog]")?.textContent;`, "delete question");
    assert.match(message, /Ideas\.md has unsaved edits in an open tab\./);
    await session.click("[data-testid=confirm-delete]");
    await waitForPage(session, `return !document.querySelector('${row("Ideas.md")}');`, "Ideas unlisted");
    assert.equal(existsSync(join(target, "Ideas.md")), false);
    assert.equal(await tabCount(session), tabs, "the deleted file's one tab closed");
  } finally {
    await session.close();
    home.remove();
  }
});

test("a delete question keeps the keyboard and ends when another folder is chosen", async () => {
  const home = makeHome();
  const first = join(home.dir, "First");
  const second = join(home.dir, "Second");
  for (const folder of [first, second]) {
    mkdirSync(folder);
    writeFileSync(join(folder, "README.md"), `# ${folder}\n`);
  }
  const session = await startSession(home);
  try {
    await openFolderInPane(session, first, "README.md");
    await press(session, `${row("README.md")} [data-testid=delete-file]`);
    await waitForPage(session, `return document.querySelector("[role=dialog]")?.textContent.includes("Delete README.md?");`, "delete question");

    // Real Tab keys go round the question's two buttons and never reach the pane behind it.
    const focusInside = `return !!document.activeElement?.closest("[role=dialog]");`;
    for (const key of ["Tab", "Tab", "Tab", "shift+Tab", "shift+Tab"]) {
      xdotool(["key", "--clearmodifiers", key]);
      await sleep(150);
      assert.equal(await session.eval(focusInside), true, `focus stays in the question after ${key}`);
    }

    // Another folder chosen while the question waits (the pane's own button, reached by script).
    await press(session, "[data-testid=change-folder]");
    await sleep(300);
    await chooseFolderInOpenChooser(second);
    await waitForPage(session, `return document.querySelector(".file-pane-header h2").textContent === "Second";`, "second folder open");
    await waitForPage(session, `return !document.querySelector("[role=dialog]");`, "the question ended with the folder");
    assert.equal(readFileSync(join(first, "README.md"), "utf8"), `# ${first}\n`);
    assert.equal(readFileSync(join(second, "README.md"), "utf8"), `# ${second}\n`);
  } finally {
    await session.close();
    home.remove();
  }
});
