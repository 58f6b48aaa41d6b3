// Files dragged onto the window reach the page as the shell's drag events,
// with their absolute paths, instead of being dropped into the page itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeHome, startSession, editorWindow, launch, stop, dragSourceBinary, xdotool, sleep, waitFor, windowGeometry } from "./lib/desktop.mjs";

test("a file dropped on the window reaches the page with its absolute path", async () => {
  const home = makeHome();
  const file = join(home.dir, "dropped note.md");
  writeFileSync(file, "# Dropped\n");
  const session = await startSession(home);
  const source = launch(dragSourceBinary, {}, [file]);
  try {
    await session.run(`const done = arguments[arguments.length - 1];
      const api = window.__PENRILL_INTERNALS__;
      window.__drops = [];
      Promise.all(["enter", "over", "drop", "leave"].map((kind) => api.invoke("plugin:event|listen", {
        event: "penrill://drag-" + kind, target: { kind: "Window", label: "main" },
        handler: api.transformCallback((e) => window.__drops.push({ event: e.event, payload: e.payload })),
      }))).then(() => done(true), (e) => done(String(e)));`);

    const editor = await editorWindow();
    const drag = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^penrill-drag-source$"]), 10000);
    assert.ok(drag.value, "drag source shown");
    xdotool(["windowmove", "--sync", drag.value, "0", "0"]);
    const g = windowGeometry(editor);
    await sleep(500);

    xdotool(["mousemove", "100", "100"]);
    xdotool(["mousedown", "1"]);
    for (let i = 1; i <= 12; ++i) {
      xdotool(["mousemove", String(100 + ((g.X + g.WIDTH / 2 - 100) * i) / 12), String(100 + ((g.Y + g.HEIGHT / 2 - 100) * i) / 12)]);
      await sleep(60);
    }
    await sleep(300);
    xdotool(["mouseup", "1"]);

    const seen = await waitFor(async () => {
      const drops = await session.eval("return window.__drops;");
      return drops.some((d) => d.event === "penrill://drag-drop") && drops;
    }, 5000, 100);
    assert.ok(seen.value, "a drop arrived");
    const events = seen.value.map((d) => d.event);
    assert.equal(events[0], "penrill://drag-enter");
    assert.deepEqual(seen.value[0].payload.paths, [file]);
    assert.equal(events.at(-1), "penrill://drag-drop");
    assert.deepEqual(seen.value.at(-1).payload.paths, [file]);
    assert.ok(!events.includes("penrill://drag-leave"), "a drop is not also a leave");
  } finally {
    await stop(source);
    await session.close();
    home.remove();
  }
});
