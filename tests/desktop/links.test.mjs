// Links the page does not handle: addresses meant for a new window, or
// clicked with Ctrl or Shift, open in the system browser and never in the window.
import { test } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync, readFileSync, existsSync, mkdirSync, chmodSync } from "node:fs";
import { join } from "node:path";
import { makeHome, startSession, editorWindow, xdotool, sleep, waitFor } from "./lib/desktop.mjs";

/** Makes a stand-in "system browser" the desktop opens addresses with; it notes each one. */
function installFakeBrowser(home) {
  const log = join(home.dir, "opened.txt");
  const script = join(home.dir, "fake-browser.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const apps = join(home.env.XDG_DATA_HOME, "applications");
  mkdirSync(apps, { recursive: true });
  const schemes = ["http", "https", "mailto", "tel"].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(join(apps, "fake-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=${script} %u\nMimeType=${schemes.join(";")};\n`);
  writeFileSync(join(home.env.XDG_CONFIG_HOME, "mimeapps.list"),
    `[Default Applications]\n${schemes.map((s) => `${s}=fake-browser.desktop`).join("\n")}\n`);
  return () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []);
}

test("link clicks follow the opener's rule and the window keeps the editor", async () => {
  const home = makeHome();
  const opened = installFakeBrowser(home);
  const session = await startSession(home);
  try {
    const page = await session.url();
    await session.eval(`
      const add = (id, href, target) => {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.textContent = id;
        if (target) a.target = target;
        a.style.cssText = "position:fixed;left:40px;z-index:99;font-size:20px";
        a.style.top = (120 + 30 * document.querySelectorAll("a[id^=l-]").length) + "px";
        document.body.append(a);
      };
      add("l-blank", "https://example.com/blank", "_blank");
      add("l-mail", "mailto:someone@example.com", "_blank");
      add("l-file", "file:///etc/hostname", "_blank");
      add("l-plain", "https://example.com/plain");
      add("l-handled", "https://example.com/handled", "_blank");
      document.getElementById("l-handled").addEventListener("click", (e) => e.preventDefault());
      return true;`);

    for (const id of ["l-blank", "l-mail", "l-file", "l-handled", "l-plain"]) {
      await session.click(`#${id}`);
      await sleep(300);
    }
    const got = await waitFor(() => opened().length >= 3 && opened(), 5000, 100);
    assert.deepEqual(got.value, ["https://example.com/blank", "mailto:someone@example.com", "https://example.com/plain"]);
    assert.equal(await session.url(), page, "the editor stays in its window");

    // Ctrl held on an ordinary link opens it outside too.
    const win = await editorWindow();
    const at = await session.eval(`const r = document.getElementById("l-plain").getBoundingClientRect(); return [Math.round(r.left + 5), Math.round(r.top + 5)];`);
    const bar = await session.eval("return window.outerHeight - window.innerHeight;");
    xdotool(["mousemove", "--window", win, String(at[0]), String(at[1] + bar)]);
    xdotool(["keydown", "ctrl"]);
    xdotool(["click", "1"]);
    xdotool(["keyup", "ctrl"]);
    const more = await waitFor(() => opened().length >= 4 && opened(), 5000, 100);
    assert.equal(more.value?.[3], "https://example.com/plain");

    // The page's own call is held to the same address scope.
    const refused = await session.run(`const done = arguments[arguments.length - 1];
      window.__PENRILL_INTERNALS__.invoke("plugin:opener|open_url", { url: "file:///etc/hostname" }).then(done, done);`);
    assert.equal(refused, "Not allowed to open url file:///etc/hostname");
  } finally {
    await session.close();
    home.remove();
  }
});
