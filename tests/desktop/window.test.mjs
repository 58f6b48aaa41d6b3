// The main window in the real shell: hidden at creation, revealed by the page
// with the themed background, and by the fallback when the page never does.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import {
  appBinary, testHostBinary, makeHome, launch, stop, findWindows, waitFor, windowGeometry,
  screenshot, pixel, colourCount, sleep,
} from "./lib/desktop.mjs";
import { writeFileSync, mkdirSync } from "node:fs";

test("the page reveals the themed window at its configured size", async () => {
  const home = makeHome();
  const app = launch(appBinary, home.env);
  try {
    // The window exists before it is shown.
    const created = await waitFor(() => findWindows(app.pid, "Penrill")[0], 10000, 5);
    assert.ok(created.value, "window created");
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 10000);
    assert.ok(shown.value, "window shown");
    assert.ok(shown.elapsed < 6000, `revealed by the page, not the 8 s fallback (${shown.elapsed} ms)`);

    const geometry = windowGeometry(shown.value);
    assert.equal(geometry.WIDTH, 1100);
    assert.equal(geometry.HEIGHT, 760);

    await sleep(1500);  // let the page paint
    const shot = screenshot(shown.value, join(home.dir, "window.png"));
    assert.equal(pixel(shot, 2, geometry.HEIGHT - 3), "228,234,230", "light tray colour at the edge");
    assert.ok(colourCount(shot) > 8, "the page drew something");
    screenshot(shown.value, "/tmp/penrill-window.png");
  } finally {
    await stop(app);
    home.remove();
  }
});

test("a dark desktop gives the window the dark colour", async () => {
  const home = makeHome();
  mkdirSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0"));
  writeFileSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-application-prefer-dark-theme=1\n");
  const app = launch(appBinary, home.env);
  try {
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 10000);
    assert.ok(shown.value, "window shown");
    await sleep(1500);
    const shot = screenshot(shown.value, join(home.dir, "dark.png"));
    const geometry = windowGeometry(shown.value);
    assert.equal(pixel(shot, 2, geometry.HEIGHT - 3), "16,20,18");
  } finally {
    await stop(app);
    home.remove();
  }
});

test("a page that never reveals still gets its window shown after 8 s", async () => {
  const home = makeHome();
  const app = launch(testHostBinary, { ...home.env, PENRILL_TEST_START_URL: "data:text/html,<p>silent</p>" });
  try {
    const created = await waitFor(() => findWindows(app.pid, "Penrill")[0], 10000, 5);
    assert.ok(created.value, "window created");
    await sleep(6000);
    assert.equal(findWindows(app.pid, null, { visible: true }).length, 0, "still hidden at 6 s");
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 6000);
    assert.ok(shown.value, "shown by the fallback");
  } finally {
    await stop(app);
    home.remove();
  }
});
