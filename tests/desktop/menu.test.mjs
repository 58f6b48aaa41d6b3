// The menu bar drives the page: an item chosen with the pointer or by its
// accelerator reaches the page as one keystroke, and keys the page handles
// itself never reach the menu as well.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appBinary, makeHome, launch, stop, findWindows, waitFor, startSession, editorWindow, xdotool, sleep } from "./lib/desktop.mjs";

// Where the menu bar's titles and the File menu's rows sit, relative to the window.
const FILE_MENU = { x: 75, y: 12 };
const FILE_ROWS = { new: 37, open: 62, save: 88, "save-as": 113, print: 139, "close-tab": 165 };
const VIEW_MENU = { x: 160, y: 12 };
const VIEW_ROWS = { "toggle-mode": 37, "cycle-theme": 62 };
const WINDOW_MENU = { x: 218, y: 12 };
const WINDOW_ROWS = { "next-tab": 88, "previous-tab": 113 };

const RECORDER = `
  window.__keys = [];
  window.addEventListener("keydown", (e) => {
    window.__keys.push({ key: e.key, meta: e.metaKey, ctrl: e.ctrlKey, shift: e.shiftKey, trusted: e.isTrusted });
    // Hidden from the page and not prevented, so the key counts as unhandled.
    if (window.__swallow) e.stopImmediatePropagation();
  }, true);
  return true;`;

async function keys(session) {
  await sleep(600);
  const seen = await session.eval("const k = window.__keys; window.__keys = []; return k;");
  return seen.filter((k) => !["Control", "Shift", "Alt", "Meta"].includes(k.key));
}

test("menu items reach the page as exactly one keystroke with the bridge's flags", async () => {
  const home = makeHome();
  const session = await startSession(home);
  try {
    await session.eval(RECORDER);
    const win = await editorWindow();
    assert.ok(win, "editor window visible");
    xdotool(["windowfocus", "--sync", win]);
    await sleep(1000);
    // Hidden from the page, so choosing the items has no side effects there.
    await session.eval("window.__swallow = true; return true;");

    // A menu that opens late on a loaded machine misses the row's click: it is closed and chosen again.
    const choose = async (menu, row) => {
      for (let attempt = 0; ; attempt++) {
        xdotool(["mousemove", "--window", win, String(menu.x), String(menu.y), "click", "1"]);
        await sleep(800);
        xdotool(["mousemove", "--window", win, String(menu.x + 45), String(row), "click", "1"]);
        const seen = await keys(session);
        if (seen.length || attempt === 2) return seen;
        xdotool(["key", "Escape"]);
        await sleep(300);
      }
    };
    assert.deepEqual(await choose(FILE_MENU, FILE_ROWS["save-as"]), [{ key: "s", meta: true, ctrl: false, shift: true, trusted: false }]);
    assert.deepEqual(await choose(WINDOW_MENU, WINDOW_ROWS["previous-tab"]), [{ key: "Tab", meta: false, ctrl: true, shift: true, trusted: false }]);
    assert.deepEqual(await choose(VIEW_MENU, VIEW_ROWS["toggle-mode"]), [{ key: "/", meta: true, ctrl: false, shift: false, trusted: false }]);
  } finally {
    await session.close();
    home.remove();
  }
});

test("keys go to the page first and reach the menu only when the page left them", async () => {
  const home = makeHome();
  const session = await startSession(home);
  try {
    await session.eval(RECORDER);
    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(1000);

    // A shortcut the page handles (theme cycling) never fires the menu as well.
    const before = await session.eval("return document.documentElement.dataset.themePreference;");
    xdotool(["key", "--clearmodifiers", "ctrl+shift+d"]);
    assert.deepEqual((await keys(session)).map((k) => k.trusted), [true]);
    assert.notEqual(await session.eval("return document.documentElement.dataset.themePreference;"), before);

    // Ctrl+Z in a plain field is not handled by the page: the Edit menu's Undo
    // takes it, offers it to the focused element, then undoes the typing.
    await session.eval(`const field = document.createElement("textarea");
      field.id = "probe"; field.style.cssText = "position:fixed;top:120px;left:40px;z-index:99";
      document.body.append(field); field.focus(); return true;`);
    xdotool(["type", "--delay", "30", "abc"]);
    await sleep(300);
    assert.equal(await session.eval("return document.getElementById('probe').value;"), "abc");
    await keys(session);
    xdotool(["key", "--clearmodifiers", "ctrl+z"]);
    const seen = await keys(session);
    assert.deepEqual(seen.map((k) => [k.key, k.ctrl, k.trusted]), [["z", true, true], ["z", true, false]]);
    assert.equal(await session.eval("return document.getElementById('probe').value;"), "");
  } finally {
    await session.close();
    home.remove();
  }
});

test("Quit sends a close request the page answers by closing", async () => {
  const home = makeHome();
  const app = launch(appBinary, home.env);
  try {
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 10000);
    assert.ok(shown.value);
    await sleep(1000);
    xdotool(["windowfocus", "--sync", shown.value]);
    xdotool(["key", "--clearmodifiers", "ctrl+q"]);
    const ended = await Promise.race([app.exited, sleep(5000).then(() => null)]);
    assert.ok(ended, "the process ended after the close request");
  } finally {
    await stop(app);
    home.remove();
  }
});
