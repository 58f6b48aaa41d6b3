// The page bridge in the real window, driven through WebDriver: where the page
// comes from, what it may call, and that its storage outlives the process.
import { test } from "node:test";
import assert from "node:assert/strict";
import { makeHome, startSession } from "./lib/desktop.mjs";

test("the page is served from the app's own origin and reaches the shell", async () => {
  const home = makeHome();
  const session = await startSession(home);
  try {
    assert.match(await session.title(), /Penrill$/);
    assert.match(await session.url(), /^penrill:\/\/localhost\//);
    const page = await session.eval(`return {
      desktop: window.__PENRILL_DESKTOP__,
      flagWritable: Object.getOwnPropertyDescriptor(window, "__PENRILL_DESKTOP__").writable,
      rootChildren: document.getElementById("root").childElementCount,
      theme: document.documentElement.dataset.theme,
      labels: window.__PENRILL_INTERNALS__.metadata,
    }`);
    assert.equal(page.desktop, true);
    assert.equal(page.flagWritable, false);
    assert.ok(page.rootChildren > 0, "the front end mounted");
    assert.equal(page.theme, "light");
    assert.deepEqual(page.labels, { currentWindow: { label: "main" }, currentWebview: { label: "main" } });

    // A granted shell query answers from native code.
    const title = await session.run(`const done = arguments[arguments.length - 1];
      window.__PENRILL_INTERNALS__.invoke("plugin:window|title", { label: "main" }).then(done, (e) => done({ error: e }));`);
    assert.match(title, /Penrill$/);

    // The handler and the launch's key live in the bridge's own script world:
    // the page's scripts cannot post to the shell except through the call function.
    assert.equal(await session.eval(`return typeof window.webkit;`), "undefined");

    // An ungranted shell command and an unknown own command are refused with the shell's texts.
    const refused = await session.run(`const done = arguments[arguments.length - 1];
      const api = window.__PENRILL_INTERNALS__;
      Promise.allSettled([api.invoke("plugin:window|close", { label: "main" }), api.invoke("plugin:nothing|here", {})])
        .then((r) => done(r.map((x) => x.reason)));`);
    assert.deepEqual(refused, ["Command plugin:window|close not allowed by ACL", "plugin nothing not found"]);

    // A raw byte body reaches the command as bytes, which the file commands refuse by name.
    const bodies = await session.run(`const done = arguments[arguments.length - 1];
      const api = window.__PENRILL_INTERNALS__;
      Promise.allSettled([
        api.invoke("read_text_file", new Uint8Array([1, 2, 3])),
        api.invoke("plugin:window|title", { label: "main" }),
      ]).then((r) => done(r.map((x) => x.status === "fulfilled" ? "ok" : x.reason)));`);
    assert.deepEqual(bodies, [
      "invalid args \`path\` for command \`read_text_file\`: command read_text_file expected a value for key path but the IPC call used a bytes payload",
      "ok",
    ]);
  } finally {
    await session.close();
    home.remove();
  }
});

test("page storage survives a restart with the same data folder", async () => {
  const home = makeHome();
  const first = await startSession(home);
  try {
    await first.eval(`localStorage.setItem("corvel.measure.v1", "72"); return true;`);
  } finally {
    await first.close();
  }
  const second = await startSession(home);
  try {
    assert.equal(await second.eval(`return localStorage.getItem("corvel.measure.v1");`), "72");
  } finally {
    await second.close();
    home.remove();
  }
});
