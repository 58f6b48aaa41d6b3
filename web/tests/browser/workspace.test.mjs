// The folder workspace in Chromium against a real origin-private folder: the
// directory picker is the one thing stubbed, and it hands over a real handle.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { openBrowserPage, startServer } from "./harness.mjs";

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  await server?.stop();
});

const byTestId = (id) => `[data-testid="${id}"]`;
const row = (path) => `[data-testid="file-row"][data-path="${path}"]`;

/**
 * Opens the page with `files` (folder-relative path to text) written into a
 * fresh folder of the origin-private file system, which the directory picker
 * then returns. Without `files` the page has no directory picker at all.
 */
async function openWorkspacePage(files) {
  const handle = await openBrowserPage();
  const { page } = handle;
  await page.addInitScript((withPicker) => {
    delete Window.prototype.showDirectoryPicker;
    delete window.showDirectoryPicker;
    if (withPicker) {
      window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle("Project");
    }
  }, files !== undefined);
  await page.goto(`${server.origin}/`);
  await page.waitForSelector(`${byTestId("tabstrip")} [role="tab"]`);
  if (files) {
    await page.evaluate(async (entries) => {
      const top = await navigator.storage.getDirectory();
      await top.removeEntry("Project", { recursive: true }).catch(() => {});
      const project = await top.getDirectoryHandle("Project", { create: true });
      for (const [path, text] of Object.entries(entries)) {
        const parts = path.split("/");
        let folder = project;
        for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part, { create: true });
        const writable = await (await folder.getFileHandle(parts.at(-1), { create: true })).createWritable();
        await writable.write(text);
        await writable.close();
      }
    }, files);
  }
  return handle;
}

/** The text of a file of the private folder, or null when it does not exist. */
function readPrivateFile(page, path) {
  return page.evaluate(async (target) => {
    let folder = await (await navigator.storage.getDirectory()).getDirectoryHandle("Project");
    const parts = target.split("/");
    try {
      for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part);
      return await (await (await folder.getFileHandle(parts.at(-1))).getFile()).text();
    } catch {
      return null;
    }
  }, path);
}

async function rowPaths(page) {
  return page.$$eval(byTestId("file-row"), (rows) => rows.map((element) => element.getAttribute("data-path")));
}

async function openFolder(page) {
  if (!(await page.$(byTestId("file-pane")))) await page.click(byTestId("files-button"));
  await page.click(`${byTestId("open-folder-button")}, ${byTestId("change-folder")}`);
  await page.waitForSelector(byTestId("file-tree"));
}

describe("folder workspace in a browser", () => {
  test("the files button shows the pane; without a directory picker the pane says so", async () => {
    const { page, errors, close } = await openWorkspacePage();
    try {
      assert.equal(await page.getAttribute(".app", "data-files"), null);
      await page.click(byTestId("files-button"));
      assert.equal(await page.getAttribute(".app", "data-files"), "open");
      assert.equal(await page.getAttribute(byTestId("files-button"), "aria-pressed"), "true");
      assert.equal(await page.getAttribute(byTestId("files-button"), "aria-label"), "Hide files");
      assert.equal(await page.textContent(".file-pane-header h2"), "Files");
      assert.equal(await page.$(".file-pane-actions"), null);
      await page.click(byTestId("open-folder-button"));
      await page.waitForFunction(() => document.querySelector(".toast")?.textContent !== "");
      assert.equal(await page.textContent(".toast"), "This browser cannot open a folder. Use the desktop app.");
      await page.click(byTestId("files-button"));
      assert.equal(await page.$(byTestId("file-pane")), null);
      assert.equal(await page.getAttribute(byTestId("files-button"), "aria-label"), "Show files");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("lists, opens, saves in place, creates and deletes real files", async () => {
    const { page, errors, close } = await openWorkspacePage({
      "b.md": "# B\n",
      "A.md": "# A\n",
      "notes/plan.md": "# Plan\n",
      "notes/deep/idea.mdx": "idea\n",
      "node_modules/pkg/readme.md": "skip\n",
      "picture.png": "not listed",
    });
    try {
      await openFolder(page);
      assert.equal(await page.textContent(".file-pane-header h2"), "Project");
      await page.waitForSelector(row("A.md"));
      assert.deepEqual(await rowPaths(page), ["notes", "notes/deep", "notes/plan.md", "A.md", "b.md"]);
      assert.equal(await page.getAttribute(row("notes/deep"), "aria-expanded"), "false");

      await page.click(`${row("notes/plan.md")} .file-row-main`);
      await page.waitForSelector(`${row("notes/plan.md")}.is-active`);
      await page.keyboard.press("Control+/");
      await page.waitForSelector(byTestId("source-editor"));
      await page.click(byTestId("source-editor"));
      await page.keyboard.press("Control+End");
      await page.keyboard.type("More.");
      await page.keyboard.press("Control+s");
      await page.waitForFunction(() => document.querySelector(".status-meta")?.textContent?.includes("Saved"));
      assert.equal(await readPrivateFile(page, "notes/plan.md"), "# Plan\nMore.");

      // The opened file selected its folder, so the new file goes beside it.
      await page.click(byTestId("new-file"));
      await page.fill(byTestId("new-file-name"), "Ideas");
      await page.keyboard.press("Enter");
      await page.waitForSelector(row("notes/Ideas.md"));
      assert.equal(await readPrivateFile(page, "notes/Ideas.md"), "");
      assert.equal(await page.$(byTestId("new-file-name")), null);
      assert.equal(await page.getAttribute(`${row("notes/Ideas.md")}`, "class"), "file-row is-active");

      await page.click(byTestId("new-file"));
      await page.fill(byTestId("new-file-name"), "Ideas.md");
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.querySelector(".toast")?.textContent === "That file already exists.");
      await page.keyboard.press("Escape");
      assert.equal(await page.$(byTestId("new-file-name")), null);

      await page.hover(row("b.md"));
      await page.click(`${row("b.md")} ${byTestId("delete-file")}`);
      assert.match(await page.textContent('[role="dialog"]'), /Delete b\.md\? This removes the file from the folder\./);
      await page.click(byTestId("confirm-delete"));
      await page.waitForFunction(() => !document.querySelector('[data-path="b.md"]'));
      assert.equal(await readPrivateFile(page, "b.md"), null);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("reads files 16 levels down and not 17", async () => {
    const sixteen = Array.from({ length: 16 }, (_, index) => `l${index + 1}`).join("/");
    const { page, close } = await openWorkspacePage({
      [`${sixteen}/in.md`]: "in",
      [`${sixteen}/l17/out.md`]: "out",
      "top.md": "top",
    });
    try {
      await openFolder(page);
      await page.waitForSelector(row("top.md"));
      const listed = await page.evaluate(async () => {
        // Expand every level so the deepest file shows.
        for (;;) {
          const closed = document.querySelector('[data-kind="folder"][aria-expanded="false"]');
          if (!closed) break;
          closed.click();
          await new Promise((resolve) => requestAnimationFrame(resolve));
        }
        return [...document.querySelectorAll('[data-kind="file"]')].map((element) => element.getAttribute("data-path"));
      });
      assert.deepEqual(listed, [`${sixteen}/in.md`, "top.md"]);
    } finally {
      await close();
    }
  });

  test("the same relative path in two folders is two files, and a reload reads the file again", async () => {
    const { page, errors, close } = await openWorkspacePage({ "README.md": "A's text\n" });
    try {
      // A second folder beside the first, and a picker that hands over A, then B.
      await page.evaluate(async () => {
        const top = await navigator.storage.getDirectory();
        await top.removeEntry("Other", { recursive: true }).catch(() => {});
        const other = await top.getDirectoryHandle("Other", { create: true });
        const writable = await (await other.getFileHandle("README.md", { create: true })).createWritable();
        await writable.write("B's text\n");
        await writable.close();
        const answers = [await top.getDirectoryHandle("Project"), other];
        window.showDirectoryPicker = async () => answers.shift();
      });
      const tabTexts = () => page.$$eval('[role="tab"] .tab-title', (all) => all.map((title) => title.textContent));
      const source = () => page.inputValue(byTestId("source-editor"));

      await openFolder(page);
      await page.click(`${row("README.md")} .file-row-main`);
      await page.waitForSelector(`${row("README.md")}.is-active`);
      await page.keyboard.press("Control+/");
      await page.waitForSelector(byTestId("source-editor"));
      assert.equal(await source(), "A's text\n");
      const tabsWithA = (await tabTexts()).length;

      await openFolder(page);
      await page.waitForFunction(() => document.querySelector(".file-pane-header h2")?.textContent === "Other");
      assert.equal(await page.$(`${row("README.md")}.is-active`), null, "A's tab is not B's file");
      await page.click(`${row("README.md")} .file-row-main`);
      await page.waitForSelector(`${row("README.md")}.is-active`);
      assert.equal((await tabTexts()).length, tabsWithA + 1);
      await page.keyboard.press("Control+/");
      await page.waitForSelector(byTestId("source-editor"));
      assert.equal(await source(), "B's text\n");
      await page.click(byTestId("source-editor"));
      await page.keyboard.press("Control+End");
      await page.keyboard.type("More of B.");
      await page.keyboard.press("Control+s");
      await page.waitForFunction(() => document.querySelector(".status-meta")?.textContent?.includes("Saved"));
      assert.equal(await readPrivateFile(page, "README.md"), "A's text\n");

      await page.hover(row("README.md"));
      await page.click(`${row("README.md")} ${byTestId("delete-file")}`);
      await page.click(byTestId("confirm-delete"));
      await page.waitForFunction(() => !document.querySelector('[data-path="README.md"]'));
      assert.equal(await readPrivateFile(page, "README.md"), "A's text\n");
      assert.equal((await tabTexts()).length, tabsWithA, "only B's tab closed");

      // After a reload A's tab has no handle; the tree's file is read again, not that tab.
      await page.evaluate(async () => {
        const writable = await (await (await (await navigator.storage.getDirectory()).getDirectoryHandle("Project")).getFileHandle("README.md")).createWritable();
        await writable.write("A changed on disk\n");
        await writable.close();
      });
      await page.waitForTimeout(300);
      await page.reload();
      await page.evaluate(async () => {
        const project = await (await navigator.storage.getDirectory()).getDirectoryHandle("Project");
        window.showDirectoryPicker = async () => project;
      });
      await openFolder(page);
      await page.click(`${row("README.md")} .file-row-main`);
      await page.waitForSelector(`${row("README.md")}.is-active`);
      assert.equal((await tabTexts()).length, tabsWithA + 1);
      await page.keyboard.press("Control+/");
      await page.waitForSelector(byTestId("source-editor"));
      assert.equal(await source(), "A changed on disk\n");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a tab opened by the file picker is the tree's file; a reload keeps the pane but not the folder", async () => {
    const { page, errors, close } = await openWorkspacePage({ "a.md": "# A\n" });
    try {
      await page.evaluate(() => {
        window.showOpenFilePicker = async () => [
          await (await (await navigator.storage.getDirectory()).getDirectoryHandle("Project")).getFileHandle("a.md"),
        ];
      });
      const before = await page.$$eval('[role="tab"]', (all) => all.length);
      await page.click(byTestId("open-button"));
      await page.waitForFunction((count) => document.querySelectorAll('[role="tab"]').length === count + 1, before);
      const tabs = before + 1;
      await openFolder(page);
      await page.waitForSelector(`${row("a.md")}.is-active`);
      await page.click(byTestId("new-button"));
      await page.click(`${row("a.md")} .file-row-main`);
      await page.waitForSelector(`${row("a.md")}.is-active`);
      assert.equal(await page.$$eval('[role="tab"]', (all) => all.length), tabs + 1);

      await page.reload();
      await page.waitForSelector(byTestId("open-folder"));
      assert.equal(await page.getAttribute(".app", "data-files"), "open");
      assert.equal(await page.textContent(".file-pane-header h2"), "Files");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
