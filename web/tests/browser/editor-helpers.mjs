// Helpers for the formatted-editor tests: a page seeded with one stored tab, and reads of the stored text.
import { openBrowserPage } from "./harness.mjs";

export const byTestId = (id) => `[data-testid="${id}"]`;

/**
 * Opens the app with a session holding the given tabs (seeded once, so reloads keep what the app stored)
 * and waits for the formatted editor when the active tab is in rich mode. `options.onPage(page)`
 * runs before the app loads, to watch what the open does.
 */
export async function openWithTabs(origin, tabs, options = {}) {
  const handle = await openBrowserPage(options);
  const session = {
    version: 1,
    theme: options.theme ?? "light",
    activeIndex: options.activeIndex ?? 0,
    tabs: tabs.map((tab, index) => ({
      id: tab.id ?? `tab-${index}`,
      path: tab.path ?? null,
      markdown: tab.markdown,
      savedMarkdown: tab.savedMarkdown ?? tab.markdown,
      mode: tab.mode ?? "rich",
    })),
  };
  await handle.page.addInitScript((record) => {
    delete Window.prototype.showOpenFilePicker;
    delete Window.prototype.showSaveFilePicker;
    delete window.showOpenFilePicker;
    delete window.showSaveFilePicker;
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("corvel.session.v1", JSON.stringify(record));
    }
  }, session);
  options.onPage?.(handle.page);
  await handle.page.goto(`${origin}/`);
  if ((session.tabs[session.activeIndex]?.mode ?? "rich") === "rich") {
    await handle.page.waitForSelector(".ProseMirror");
  }
  return handle;
}

/** Waits until the stored session's tab satisfies `check(tab)` and returns that tab. */
export async function storedTab(page, index, check) {
  let tab = null;
  const deadline = Date.now() + 5000;
  while (Date.now() < deadline) {
    tab = await page.evaluate((i) => JSON.parse(localStorage.getItem("corvel.session.v1") ?? "null")?.tabs?.[i] ?? null, index);
    if (tab && check(tab)) return tab;
    await page.waitForTimeout(50);
  }
  return tab;
}

/** Puts the cursor at the end of the text of the first element matching `selector` inside the editor. */
export async function caretAtEnd(page, selector) {
  await page.evaluate((sel) => {
    const target = document.querySelector(`.ProseMirror ${sel}`);
    const range = document.createRange();
    range.selectNodeContents(target);
    range.collapse(false);
    const selection = getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }, selector);
  await page.waitForTimeout(50);
}
