// A crashed page process must not leave a blank window: the page comes back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { appBinary, makeHome, launch, stop, findWindows, waitFor, screenshot, colourCount, sleep } from "./lib/desktop.mjs";

function webProcesses(parent) {
  try {
    return execFileSync("pgrep", ["-P", String(parent), "-f", "WebKitWebProcess"], { encoding: "utf8" }).split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

test("the page reloads when its web process dies", async () => {
  const home = makeHome();
  const app = launch(appBinary, home.env);
  try {
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 10000);
    assert.ok(shown.value);
    await sleep(1500);
    const [victim] = webProcesses(app.pid);
    assert.ok(victim, "a web process serves the page");
    process.kill(Number(victim), "SIGKILL");

    const replaced = await waitFor(() => webProcesses(app.pid).find((p) => p !== victim), 10000, 100);
    assert.ok(replaced.value, "a new web process took over");
    await sleep(1500);
    assert.ok(colourCount(screenshot(shown.value, join(home.dir, "after.png"))) > 8, "the page is drawn again");
    assert.equal(app.exitCode, null, "the editor kept running");
  } finally {
    await stop(app);
    home.remove();
  }
});
