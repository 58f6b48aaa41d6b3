// A page whose web process dies on every load: the window reloads a few
// times, then stops and asks the user instead of reloading forever.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { makeHome, launch, stop, findWindows, waitFor, sleep, xdotool, testHostBinary } from "./lib/desktop.mjs";

/** Pids of the app's web processes that are running now. */
function webProcesses(pid) {
  try {
    return execFileSync("pgrep", ["-P", String(pid), "-x", "WebKitWebProces"], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

/**
 * Kills every web process of `pid` once it has run for half a second (while
 * its page loads), until none has started for `quietMs` (30 s at most);
 * returns how many it killed.
 */
async function crashEveryLoad(pid, quietMs) {
  const seen = new Map();
  const killed = new Set();
  const start = Date.now();
  let lastStart = start;
  while (Date.now() - lastStart < quietMs && Date.now() - start < 30000) {
    for (const child of webProcesses(pid)) {
      if (!seen.has(child)) seen.set(child, (lastStart = Date.now()));
      if (killed.has(child) || Date.now() - seen.get(child) < 500) continue;
      killed.add(child);
      try {
        process.kill(child, "SIGKILL");
      } catch {}
    }
    await sleep(20);
  }
  return killed.size;
}

test("a page that crashes on every load stops reloading and says so", async () => {
  const home = makeHome();
  const app = launch(testHostBinary, home.env);
  try {
    assert.ok((await waitFor(() => webProcesses(app.pid).length > 0, 10000)).value, "the page started");
    // The first load and three reloads crash; then nothing more starts.
    assert.equal(await crashEveryLoad(app.pid, 4000), 4);
    const shown = () => findWindows(app.pid, null, { visible: true });
    assert.equal(shown().length, 2, "the window and its message are shown");
    // The message is the newer window, titled with the program's name.
    const message = shown().map(Number).sort((a, b) => a - b).pop().toString();
    assert.equal(xdotool(["getwindowname", message]), "Penrill");

    // Reload from the message: the page comes back, and a crash now asks again at once.
    xdotool(["windowfocus", "--sync", message]);
    xdotool(["key", "Return"]);
    assert.ok((await waitFor(() => webProcesses(app.pid).length > 0, 5000)).value, "reloaded on request");
    assert.equal(shown().length, 1, "the message is gone");
    await sleep(1000);
    assert.equal(await crashEveryLoad(app.pid, 3000), 1);
    assert.equal(shown().length, 2, "asked again");
  } finally {
    await stop(app);
    home.remove();
  }
});
