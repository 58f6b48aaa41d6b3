// The native file dialogs answer the page's calls: the chosen path, or null
// when the user cancels; while one is up, the window behind it takes no keys or clicks.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, openFileTab, startSession, until, windowGeometry, xdotool, sleep, waitFor } from "./lib/desktop.mjs";

async function startCall(session, command, args) {
  await session.eval(`window.__answer = undefined;
    window.__PENRILL_INTERNALS__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((v) => { window.__answer = { value: v }; }, (e) => { window.__answer = { error: e }; });
    return true;`);
}

async function dialogWindow(title) {
  const found = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", `^${title}$`]).split("\n")[0], 5000, 100);
  await sleep(800);  // let the chooser settle before keys arrive
  if (found.value) xdotool(["windowfocus", "--sync", found.value]);
  return found.value;
}

async function answer(session) {
  const got = await waitFor(() => session.eval("return window.__answer ?? null;"), 5000, 100);
  return got.value;
}

test("the open and save dialogs answer with the chosen path or null", async () => {
  const home = makeHome();
  const file = join(home.dir, "chosen.md");
  writeFileSync(file, "x");
  const session = await startSession(home);
  try {
    await startCall(session, "plugin:dialog|open", { options: { multiple: false, filters: [{ name: "Markdown", extensions: ["md"] }] } });
    let dialog = await dialogWindow("Open");
    assert.ok(dialog, "open dialog shown");
    xdotool(["windowfocus", "--sync", dialog]);
    xdotool(["key", "ctrl+l"]);
    await sleep(300);
    xdotool(["type", "--delay", "10", file]);
    await sleep(400);
    xdotool(["key", "Return"]);
    assert.deepEqual(await answer(session), { value: file });

    await startCall(session, "plugin:dialog|open", { options: { multiple: true } });
    dialog = await dialogWindow("Open");
    xdotool(["windowfocus", "--sync", dialog]);
    xdotool(["key", "Escape"]);
    assert.deepEqual(await answer(session), { value: null });

    await startCall(session, "plugin:dialog|save", { options: { defaultPath: join(home.dir, "new name.md") } });
    dialog = await dialogWindow("Save As");
    assert.ok(dialog, "save dialog shown");
    xdotool(["windowfocus", "--sync", dialog]);
    await sleep(300);
    xdotool(["key", "Return"]);
    assert.deepEqual(await answer(session), { value: join(home.dir, "new name.md") });
  } finally {
    await session.close();
    home.remove();
  }
});

test("while a file chooser is up, keys and clicks in the window do not reach the document", async () => {
  const home = makeHome();
  const file = join(home.dir, "notes.md");
  const original = "# Notes\n\nFirst line.\n";
  writeFileSync(file, original);
  const session = await startSession(home);
  const sourceText = () => session.eval(`return document.querySelector("[data-testid=source-editor]").value;`);
  const pageSaw = () => session.eval(`return window.__seen;`);
  const win = await editorWindow();
  // The keyboard is on the editor's window, as after a click on it: the chooser must take the keys itself.
  const keysAndClickToWindow = async (title, keys) => {
    xdotool(["windowfocus", "--sync", win]);
    await sleep(300);
    for (const key of keys) {
      if (key.type) xdotool(["type", "--delay", "30", key.type]);
      else xdotool(["key", "--clearmodifiers", key]);
      await sleep(200);
    }
    // Without a window manager the chooser covers the window: moved aside, it leaves the editor's top left free.
    const chooser = xdotool(["search", "--onlyvisible", "--name", `^${title}$`]).split("\n")[0];
    xdotool(["windowmove", "--sync", chooser, "800", "700"]);
    const { X, Y } = windowGeometry(win);
    xdotool(["mousemove", "--sync", String(X + 150), String(Y + 250)]);
    xdotool(["click", "1"]);
    await sleep(800);
  };
  const closeChooser = async (title) => {
    const shown = xdotool(["search", "--onlyvisible", "--name", `^${title}$`]).split("\n")[0];
    if (shown) {
      xdotool(["windowfocus", "--sync", shown]);
      xdotool(["key", "Escape"]);
    }
    const gone = await waitFor(() => !xdotool(["search", "--onlyvisible", "--name", `^${title}$`]), 5000, 100);
    assert.ok(gone.value, `${title} closed`);
  };
  const chooserShown = async (title) => {
    const found = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", `^${title}$`]).split("\n")[0], 10000, 100);
    assert.ok(found.value, `${title} shown`);
    await sleep(800);
    await session.eval(`window.__seen = [];
      for (const type of ["keydown", "pointerdown", "mousedown"]) addEventListener(type, (e) => window.__seen.push(type + ":" + (e.key ?? "")), true);
      return true;`);
  };
  try {
    await openFileTab(session, file, { id: "notes", mode: "source" });
    await until(session, `document.querySelector("[data-testid=source-editor]")?.value === ${JSON.stringify(original)}`);
    xdotool(["windowfocus", "--sync", win]);
    await sleep(500);
    await session.eval(`const t = document.querySelector("[data-testid=source-editor]");
      t.focus(); t.setSelectionRange(t.value.length, t.value.length); return true;`);

    // Save As: select all and typing would replace the document.
    xdotool(["key", "--clearmodifiers", "ctrl+shift+s"]);
    await chooserShown("Save As");
    await keysAndClickToWindow("Save As", ["ctrl+a", { type: "gone" }]);
    assert.deepEqual(await pageSaw(), [], "the page saw no key or click");
    assert.equal(await sourceText(), original);
    await closeChooser("Save As");
    assert.equal(await sourceText(), original);
    assert.equal(readFileSync(file, "utf8"), original);

    // Open, over unsaved text: undo and save would act on the document behind it.
    await session.eval(`document.querySelector("[data-testid=source-editor]").focus(); return true;`);
    xdotool(["windowfocus", "--sync", win]);
    xdotool(["type", "--delay", "30", "Added."]);
    await until(session, `document.querySelector("[data-testid=source-editor]")?.value === ${JSON.stringify(original + "Added.")}`);
    xdotool(["key", "--clearmodifiers", "ctrl+o"]);
    await chooserShown("Open");
    await keysAndClickToWindow("Open", ["ctrl+z", "ctrl+s"]);
    assert.deepEqual(await pageSaw(), [], "the page saw no key or click");
    assert.equal(await sourceText(), original + "Added.");
    assert.equal(readFileSync(file, "utf8"), original);
    await closeChooser("Open");
    assert.equal(await sourceText(), original + "Added.");
    assert.equal(readFileSync(file, "utf8"), original);
  } finally {
    await session.close();
    home.remove();
  }
});
