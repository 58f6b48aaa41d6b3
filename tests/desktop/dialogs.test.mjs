// The native file dialogs answer the page's calls: the chosen path, or null
// when the user cancels.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeHome, startSession, xdotool, sleep, waitFor } from "./lib/desktop.mjs";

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
