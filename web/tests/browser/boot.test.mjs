// End-to-end checks of the built page in a real browser: mount, boot theme, inline paint and reveal.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { distDir, openBrowserPage, startServer } from "./harness.mjs";

const sessionKey = "corvel.session.v1";
let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  await server?.stop();
});

/**
 * Loads the page once to reach its origin, seeds page storage, then loads it again so the boot script sees the seed.
 * The bundle is kept out, so the marks are the boot script's own and the frame cannot rewrite the session on pagehide.
 */
async function loadWithStoredSession(page, stored) {
  await page.route(/\/assets\/index-[\w-]+\.js$/, (route) =>
    route.fulfill({ contentType: "text/javascript", body: "" }),
  );
  await page.goto(`${server.origin}/`);
  await page.evaluate(
    ([key, value]) => {
      if (value === undefined) localStorage.removeItem(key);
      else localStorage.setItem(key, value);
    },
    [sessionKey, stored],
  );
  await page.reload({ waitUntil: "load" });
}

async function rootMarks(page) {
  return page.evaluate(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    scheme: document.documentElement.style.colorScheme,
    background: getComputedStyle(document.body).backgroundColor,
  }));
}

const darkTray = "rgb(16, 20, 18)";
const lightTray = "rgb(228, 234, 230)";

describe("built index.html", () => {
  test("keeps the head in the order the shell expects", async () => {
    const html = await readFile(join(distDir, "index.html"), "utf8");
    const head = html.slice(html.indexOf("<head>"), html.indexOf("</head>"));
    const markers = [
      /<meta charset="UTF-8"/,
      /<meta name="viewport" content="width=device-width, initial-scale=1.0"/,
      /<link rel="icon" type="image\/png" href="\/favicon.png"/,
      /<title>Penrill<\/title>/,
      /applyBootTheme/,
      /<style>/,
      /<script type="module"[^>]*src="\/assets\/index-[\w-]{8}\.js"/,
      /<link rel="stylesheet"[^>]*href="\/assets\/index-[\w-]{8}\.css"/,
    ];
    const positions = markers.map((marker) => {
      const match = marker.exec(head);
      assert.ok(match, `missing ${marker}`);
      return match.index;
    });
    assert.deepEqual([...positions].sort((a, b) => a - b), positions);
    assert.match(html, /<html lang="en">/);
    assert.equal((html.match(/rel="stylesheet"/g) ?? []).length, 1);
    const body = html.slice(html.indexOf("<body>"));
    assert.ok(body.indexOf('<div id="root"></div>') < body.indexOf("revealWindow"));
  });
});

describe("page in a plain browser", () => {
  test("mounts the application frame and reveal does nothing without the shell", async () => {
    const { page, errors, close } = await openBrowserPage();
    try {
      await page.goto(`${server.origin}/`);
      await page.waitForSelector('[data-testid="tabstrip"] [role="tab"]');
      assert.equal(await page.title(), "Untitled \u2014 Penrill");
      assert.deepEqual(errors, []);
      await page.screenshot({ path: "/tmp/penrill-web-boot.png" });
    } finally {
      await close();
    }
  });

  const cases = [
    { name: "stored dark record", stored: JSON.stringify({ version: 1, theme: "dark", activeIndex: 0, tabs: [] }), scheme: "light", theme: "dark" },
    { name: "stored light record under a dark system", stored: JSON.stringify({ version: 1, theme: "light", tabs: [] }), scheme: "dark", theme: "light" },
    { name: "stored system record under a dark system", stored: JSON.stringify({ version: 1, theme: "system", tabs: [] }), scheme: "dark", theme: "dark" },
    { name: "unknown theme follows the system", stored: JSON.stringify({ version: 1, theme: "sepia", tabs: [] }), scheme: "dark", theme: "dark" },
    { name: "no storage value, light system", stored: undefined, scheme: "light", theme: "light" },
    { name: "no storage value, dark system", stored: undefined, scheme: "dark", theme: "dark" },
  ];
  for (const { name, stored, scheme, theme } of cases) {
    test(`boot theme: ${name}`, async () => {
      const { page, errors, close } = await openBrowserPage({ colorScheme: scheme });
      try {
        await loadWithStoredSession(page, stored);
        const marks = await rootMarks(page);
        assert.equal(marks.theme, theme);
        assert.equal(marks.scheme, theme);
        assert.equal(marks.background, theme === "dark" ? darkTray : lightTray);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  for (const { name, stored } of [
    { name: "bare JSON null", stored: "null" },
    { name: "text that is not JSON", stored: "{not json" },
  ]) {
    test(`boot theme falls back to light for ${name}, even under a dark system`, async () => {
      const { page, errors, close } = await openBrowserPage({ colorScheme: "dark" });
      try {
        await loadWithStoredSession(page, stored);
        const marks = await rootMarks(page);
        assert.equal(marks.theme, "light");
        assert.equal(marks.scheme, "");
        assert.equal(marks.background, lightTray);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }
});

describe("reveal inside a stand-in shell", () => {
  /** Installs a recording bridge before the page's scripts run; `failOn` names commands that reject. */
  async function loadWithShell({ colorScheme = "light", metadata, failOn = [] }) {
    const handle = await openBrowserPage({ colorScheme });
    await handle.page.addInitScript(
      ([meta, failing]) => {
        window.__revealCalls = [];
        Object.defineProperty(window, "__PENRILL_DESKTOP__", { value: true });
        window.__PENRILL_INTERNALS__ = {
          metadata: meta,
          invoke(command, args) {
            window.__revealCalls.push([command, args]);
            return failing.includes(command) ? Promise.reject("refused") : Promise.resolve(null);
          },
        };
      },
      [metadata, failOn],
    );
    await handle.page.goto(`${server.origin}/`);
    await handle.page.waitForSelector('[data-testid="toolbar"]');
    await handle.page.waitForFunction(() => window.__revealCalls.length > 0);
    await handle.page.waitForTimeout(50);
    // The frame's own calls (title, event listeners) are not part of the reveal.
    const reveal = /^plugin:(window\|(set_background_color|show|set_focus)|webview\|set_webview_background_color)$/;
    handle.calls = (await handle.page.evaluate(() => window.__revealCalls)).filter(([command]) => reveal.test(command));
    return handle;
  }

  const labelled = { currentWindow: { label: "main" }, currentWebview: { label: "main" } };

  test("colours, shows and focuses the window in order", async () => {
    const { calls, errors, close } = await loadWithShell({ colorScheme: "dark", metadata: labelled });
    try {
      assert.deepEqual(calls, [
        ["plugin:window|set_background_color", { label: "main", value: "#101412" }],
        ["plugin:webview|set_webview_background_color", { label: "main", value: "#101412" }],
        ["plugin:window|show", { label: "main" }],
        ["plugin:window|set_focus", { label: "main" }],
      ]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("without metadata it addresses the window main and a web view of the same label", async () => {
    const { calls, close } = await loadWithShell({ metadata: undefined });
    try {
      assert.deepEqual(calls[0], ["plugin:window|set_background_color", { label: "main", value: "#e4eae6" }]);
      assert.deepEqual(calls[1], ["plugin:webview|set_webview_background_color", { label: "main", value: "#e4eae6" }]);
    } finally {
      await close();
    }
  });

  test("a web view without its own label takes the window's", async () => {
    const { calls, close } = await loadWithShell({ metadata: { currentWindow: { label: "other" } } });
    try {
      assert.deepEqual(
        calls.map(([, args]) => args.label),
        ["other", "other", "other", "other"],
      );
    } finally {
      await close();
    }
  });

  test("colour failures do not stop the reveal; a failed show skips focus", async () => {
    const colourFails = await loadWithShell({
      metadata: labelled,
      failOn: ["plugin:window|set_background_color", "plugin:webview|set_webview_background_color"],
    });
    try {
      assert.deepEqual(
        colourFails.calls.map(([command]) => command),
        ["plugin:window|set_background_color", "plugin:webview|set_webview_background_color", "plugin:window|show", "plugin:window|set_focus"],
      );
      assert.deepEqual(colourFails.errors, []);
    } finally {
      await colourFails.close();
    }
    const showFails = await loadWithShell({ metadata: labelled, failOn: ["plugin:window|show"] });
    try {
      assert.deepEqual(
        showFails.calls.map(([command]) => command),
        ["plugin:window|set_background_color", "plugin:webview|set_webview_background_color", "plugin:window|show"],
      );
      assert.deepEqual(showFails.errors, []);
    } finally {
      await showFails.close();
    }
  });
});
