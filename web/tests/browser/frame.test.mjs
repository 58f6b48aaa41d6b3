// End-to-end checks of the application frame in Chromium: tabs, the source view,
// saving by download, the close question, session restore, theme and page width.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { openBrowserPage, startServer } from "./harness.mjs";

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  await server?.stop();
});

const byTestId = (id) => `[data-testid="${id}"]`;

/** Opens the page with the browser's file pickers removed, so saving falls back to a download. */
async function openFrame(options = {}) {
  const handle = await openBrowserPage(options);
  await handle.page.addInitScript(() => {
    delete Window.prototype.showOpenFilePicker;
    delete Window.prototype.showSaveFilePicker;
    delete window.showOpenFilePicker;
    delete window.showSaveFilePicker;
  });
  await handle.page.goto(`${server.origin}/`);
  await handle.page.waitForSelector(`${byTestId("tabstrip")} [role="tab"]`);
  return handle;
}

async function tabTitles(page) {
  return page.$$eval('[role="tab"] .tab-title', (titles) => titles.map((title) => title.textContent));
}

/** Waits until the debounced session write has stored the expected tabs (and theme, when given). */
async function storedSession(page, tabCount, theme) {
  await page.waitForFunction(
    ([count, wanted]) => {
      const stored = JSON.parse(localStorage.getItem("corvel.session.v1") ?? "null");
      return stored?.tabs?.length === count && (!wanted || stored.theme === wanted);
    },
    [tabCount, theme],
  );
  return page.evaluate(() => JSON.parse(localStorage.getItem("corvel.session.v1")));
}

describe("application frame in a plain browser", () => {
  test("new tab, typing in the source view, download save and the unsaved mark", async () => {
    const { page, errors, close } = await openFrame();
    try {
      await page.click(byTestId("new-button"));
      assert.deepEqual(await tabTitles(page), ["Untitled", "Untitled"]);
      await page.keyboard.press("Control+/");
      await page.waitForSelector(byTestId("source-editor"));
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-testid")), "source-editor");
      await page.keyboard.type("# Café Notes\n\nSome words here.");
      assert.deepEqual(await tabTitles(page), ["Untitled", "Café Notes"]);
      assert.equal(await page.title(), "Café Notes \u2022 \u2014 Penrill");
      assert.equal(await page.textContent(".status-meta"), "UnsavedMarkdown5 words");
      assert.ok(await page.$('[role="tab"][aria-selected="true"] .tab-dirty'));

      const [download] = await Promise.all([page.waitForEvent("download"), page.click(byTestId("save-button"))]);
      assert.equal(download.suggestedFilename(), "cafe-notes.md");
      assert.equal(await readFile(await download.path(), "utf8"), "# Café Notes\n\nSome words here.");
      await page.waitForSelector('.toast:text("Saved")');
      assert.equal(await page.textContent(".pathlabel"), "cafe-notes.md");
      assert.equal(await page.title(), "cafe-notes \u2014 Penrill");
      assert.equal(await page.$('[role="tab"][aria-selected="true"] .tab-dirty'), null);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("closing an unsaved tab asks first; Keep editing keeps it, Discard closes it", async () => {
    const { page, errors, close } = await openFrame();
    try {
      await page.click(byTestId("source-button"));
      await page.fill(byTestId("source-editor"), "draft");
      await page.keyboard.press("Control+w");
      await page.waitForSelector(byTestId("confirm-dialog"));
      assert.equal(await page.textContent("#confirm-discard-title"), "Discard unsaved changes?");
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Keep editing");
      await page.keyboard.press("Enter");
      await page.waitForSelector(byTestId("confirm-dialog"), { state: "detached" });
      assert.deepEqual(await tabTitles(page), ["Untitled"]);

      await page.click('[role="tab"] .tab-close');
      await page.click(byTestId("confirm-discard"));
      await page.waitForSelector(byTestId("welcome"));
      assert.deepEqual(await tabTitles(page), []);
      assert.equal(await page.textContent(".pathlabel"), "No document");
      assert.equal(await page.title(), "Penrill");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a reload restores tabs with their unsaved text, the active tab and the theme", async () => {
    const { page, errors, close } = await openFrame();
    try {
      await page.click(byTestId("guide-button"));
      await page.click(byTestId("new-button"));
      await page.click(byTestId("source-button"));
      await page.fill(byTestId("source-editor"), "# Kept\n\nunsaved words");
      await page.click(byTestId("theme-button"));
      const stored = await storedSession(page, 3, "light");
      assert.equal(stored.theme, "light");
      assert.equal(stored.activeIndex, 2);

      await page.reload();
      await page.waitForSelector(byTestId("source-editor"));
      assert.deepEqual(await tabTitles(page), ["Untitled", "Guide", "Kept"]);
      assert.equal(await page.inputValue(byTestId("source-editor")), "# Kept\n\nunsaved words");
      assert.equal(await page.getAttribute("html", "data-theme-preference"), "light");
      assert.equal(await page.getAttribute(byTestId("theme-button"), "aria-label"), "Theme: light (Ctrl+Shift+D)");
      assert.ok(await page.$('[role="tab"][aria-selected="true"] .tab-dirty'));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the theme cycles system, light, dark and recolours the frame", async () => {
    const { page, errors, close } = await openFrame({ colorScheme: "light" });
    try {
      const look = () =>
        page.evaluate(() => ({
          preference: document.documentElement.getAttribute("data-theme-preference"),
          theme: document.documentElement.getAttribute("data-theme"),
          tray: getComputedStyle(document.querySelector(".app")).backgroundColor,
        }));
      assert.deepEqual(await look(), { preference: "system", theme: "light", tray: "rgb(228, 234, 230)" });
      await page.click(byTestId("theme-button"));
      assert.deepEqual(await look(), { preference: "light", theme: "light", tray: "rgb(228, 234, 230)" });
      await page.keyboard.press("Control+Shift+D");
      assert.deepEqual(await look(), { preference: "dark", theme: "dark", tray: "rgb(16, 20, 18)" });
      await page.click(byTestId("theme-button"));
      assert.deepEqual(await look(), { preference: "system", theme: "light", tray: "rgb(228, 234, 230)" });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the width slider's last position is Full and fills the stage; it is kept", async () => {
    const { page, errors, close } = await openFrame();
    try {
      await page.click(byTestId("source-button"));
      const slider = page.locator(byTestId("width-slider"));
      await slider.fill("184");
      assert.equal(await page.textContent(".measure:not(.margin) .measure-value"), "Full");
      assert.equal(await slider.getAttribute("aria-label"), "Page width, Full");
      assert.equal(await page.evaluate(() => localStorage.getItem("corvel.measure.v1")), "full");
      const widths = await page.evaluate(() => ({
        column: document.querySelector(".source-editor").getBoundingClientRect().width,
        stage: document.querySelector(".stage").clientWidth,
      }));
      assert.equal(widths.column, widths.stage);

      await slider.fill("96");
      assert.equal(await page.evaluate(() => localStorage.getItem("corvel.measure.v1")), "96");
      await slider.dblclick();
      assert.equal(await page.textContent(".measure:not(.margin) .measure-value"), "120");

      await page.locator(byTestId("margin-slider")).fill("24");
      await page.reload();
      await page.waitForSelector(byTestId("width-slider"));
      assert.equal(await page.inputValue(byTestId("width-slider")), "120");
      assert.equal(await page.textContent(".measure.margin .measure-value"), "24 mm");
      assert.equal(await page.evaluate(() => localStorage.getItem("corvel.print-margin.v1")), "24");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("the welcome link opens the site in a new window and the page stays", async () => {
    const { page, errors, close } = await openFrame();
    try {
      const context = page.context();
      await context.route("https://penrill.app/**", (route) => route.fulfill({ contentType: "text/html", body: "<p>site</p>" }));
      await page.click('[role="tab"] .tab-close');
      await page.waitForSelector(byTestId("welcome"));
      const [popup] = await Promise.all([context.waitForEvent("page"), page.click(".welcome-site a")]);
      await popup.waitForLoadState();
      assert.equal(popup.url(), "https://penrill.app/");
      assert.equal(await page.evaluate(() => location.pathname), "/");
      assert.equal(await popup.evaluate(() => window.opener), null);

      await page.click(".welcome-actions .text-button");
      assert.deepEqual(await tabTitles(page), ["Guide"]);
      assert.equal(await page.textContent(".pathlabel"), "Sample note");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  for (const scheme of ["light", "dark"]) {
    test(`screenshot of the ${scheme} frame`, async () => {
      const { page, errors, close } = await openFrame({ colorScheme: scheme });
      try {
        await page.click(byTestId("guide-button"));
        await page.click(byTestId("source-button"));
        await page.click('[role="tab"]:first-child');
        await page.click(byTestId("source-button"));
        await page.keyboard.type("# Shopping\n\n- bread\n- tea");
        await page.screenshot({ path: `/tmp/penrill-frame-${scheme}.png` });
        await page.keyboard.press("Control+w");
        await page.waitForSelector(byTestId("confirm-dialog"));
        await page.screenshot({ path: `/tmp/penrill-frame-${scheme}-confirm.png` });
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }
});
