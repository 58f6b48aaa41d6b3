// Folder workspace benchmark: choosing a folder of 4,000 Markdown files in 17
// levels until its tree is painted in the pane (headless Chromium on a private
// folder, and the desktop window through the native chooser, beside the native
// listing alone), expanding and collapsing a folder of 500 files, and the
// longest frame while scrolling the tree. Prints figures; asserts nothing.
// Run (after `make native`):
//   PENRILL_BUILD=build xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/workspace.mjs [runs]
// Without a display only the Chromium half runs.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { openBrowserPage, startServer } from "../web/tests/browser/harness.mjs";
import { makeHome, startSession, editorWindow, xdotool, sleep, waitFor } from "../tests/desktop/lib/desktop.mjs";

const runs = Number(process.argv[2] ?? 5);

/** Folder-relative paths: 500 files in "big", the other 3,500 spread over a chain of 17 levels. */
function benchFiles() {
  const paths = [];
  for (let index = 0; index < 500; index++) paths.push(`big/f${String(index).padStart(3, "0")}.md`);
  const perLevel = Math.floor(3500 / 17);
  let folder = "";
  for (let level = 0; level < 17; level++) {
    const count = level === 16 ? 3500 - perLevel * 16 : perLevel;
    for (let index = 0; index < count; index++) paths.push(`${folder}n${level}-${index}.md`);
    folder += `d${String(level + 1).padStart(2, "0")}/`;
  }
  return paths;
}

// Page-side measurements, the same text in Chromium and in the WebKitGTK window.
const pageHelpers = `
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  let longestFrame = 0;
  async function painted(test) {
    let last = performance.now();
    longestFrame = 0;
    const step = async () => {
      await frame();
      const now = performance.now();
      longestFrame = Math.max(longestFrame, now - last);
      last = now;
    };
    while (!test()) await step();
    await step();
    return performance.now();
  }
  // The same folder listed again reuses the rows, but a fresh listing expands the top-level
  // folders anew: close one first, and the new tree is there once it is open again.
  function markOldTree() {
    const d01 = document.querySelector('[data-testid=file-row][data-path="d01"][aria-expanded="true"]');
    if (d01) d01.click();
  }
  const freshTree = () => !!document.querySelector('[data-testid=file-row][data-path="d01"][aria-expanded="true"]');
  const bigRow = () => document.querySelector('[data-testid=file-row][data-path="big"]');
  async function toggleBig() {
    const start = performance.now();
    const wasOpen = bigRow().getAttribute("aria-expanded") === "true";
    bigRow().click();
    const end = await painted(() => (document.querySelector('[data-path="big/f499.md"]') === null) === wasOpen);
    return { open: !wasOpen, ms: end - start, frame: longestFrame };
  }
  async function scrollTree() {
    const tree = document.querySelector("[data-testid=file-tree]");
    tree.scrollTop = 0;
    await frame();
    let last = performance.now();
    const frames = [];
    while (tree.scrollTop + tree.clientHeight < tree.scrollHeight - 1) {
      tree.scrollTop += 120;
      await frame();
      const now = performance.now();
      frames.push(now - last);
      last = now;
    }
    frames.sort((a, b) => a - b);
    return { longest: frames.at(-1), p95: frames[Math.floor(frames.length * 0.95)], count: frames.length };
  }
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

async function expandCollapse(evaluate) {
  const opens = [];
  const closes = [];
  let longestFrame = 0;
  for (let round = 0; round < runs; round++) {
    for (let step = 0; step < 2; step++) {
      const { open, ms: took, frame } = await evaluate(`${pageHelpers} return toggleBig();`);
      (open ? opens : closes).push(took);
      longestFrame = Math.max(longestFrame, frame);
    }
  }
  // Leave it open for the scroll.
  const open = await evaluate(`return document.querySelector('[data-path="big"]').getAttribute("aria-expanded");`);
  if (open !== "true") await evaluate(`${pageHelpers} return toggleBig();`);
  const scroll = await evaluate(`${pageHelpers} return scrollTree();`);
  return { opens, closes, longestFrame, scroll };
}

function report(where, choose, listing, toggles) {
  console.log(`${where}`);
  console.log(`  choose to painted: median ${ms(median(choose))}, max ${ms(Math.max(...choose))} (${choose.length} runs)`);
  if (listing) console.log(`  native listing over the bridge alone: median ${ms(median(listing))}`);
  console.log(`  expand 500 files: median ${ms(median(toggles.opens))}, max ${ms(Math.max(...toggles.opens))}`);
  console.log(`  collapse 500 files: median ${ms(median(toggles.closes))}, max ${ms(Math.max(...toggles.closes))}`);
  console.log(`  longest frame while expanding or collapsing: ${ms(toggles.longestFrame)}`);
  const { longest, p95, count } = toggles.scroll;
  console.log(`  scrolling the tree (${count} frames of 120 px): longest frame ${ms(longest)}, 95th percentile ${ms(p95)}`);
}

async function chromium(paths) {
  const server = await startServer();
  const { page, close } = await openBrowserPage();
  try {
    await page.addInitScript(() => {
      window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle("Bench");
    });
    await page.goto(`${server.origin}/`);
    await page.waitForSelector('[role="tab"]');
    await page.evaluate(async (list) => {
      const top = await navigator.storage.getDirectory();
      await top.removeEntry("Bench", { recursive: true }).catch(() => {});
      const root = await top.getDirectoryHandle("Bench", { create: true });
      const folders = new Map([["", root]]);
      for (const path of list) {
        const cut = path.lastIndexOf("/");
        const folderPath = cut < 0 ? "" : path.slice(0, cut);
        let folder = folders.get(folderPath);
        if (!folder) {
          folder = root;
          for (const part of folderPath.split("/")) folder = await folder.getDirectoryHandle(part, { create: true });
          folders.set(folderPath, folder);
        }
        await folder.getFileHandle(path.slice(cut + 1), { create: true });
      }
    }, paths);
    await page.click('[data-testid="files-button"]');
    const evaluate = (body) => page.evaluate(`(async () => { ${body} })()`);
    const choose = [];
    for (let run = 0; run < runs; run++) {
      choose.push(
        await evaluate(`${pageHelpers}
          markOldTree();
          await painted(() => !freshTree());
          const start = performance.now();
          document.querySelector("[data-testid=open-folder-button], [data-testid=change-folder]").click();
          const end = await painted(freshTree);
          return end - start;`),
      );
    }
    report("Chromium (headless, private folder)", choose, null, await expandCollapse(evaluate));
  } finally {
    await close();
    await server.stop();
  }
}

async function desktop(paths) {
  const home = makeHome();
  const folder = join(home.dir, "Bench");
  for (const path of paths) {
    const cut = path.lastIndexOf("/");
    if (cut >= 0) mkdirSync(join(folder, path.slice(0, cut)), { recursive: true });
    writeFileSync(join(folder, path), "");
  }
  const session = await startSession(home);
  try {
    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(800);
    const evaluate = (body) =>
      session.run(`const done = arguments[arguments.length - 1]; (async () => { ${body} })().then(done, (e) => done(String(e)));`);
    await session.click("[data-testid=files-button]");
    const listing = [];
    for (let run = 0; run < runs; run++) {
      listing.push(
        await evaluate(`const start = performance.now();
          await window.__PENRILL_INTERNALS__.invoke("list_markdown_files", { root: ${JSON.stringify(folder)} });
          return performance.now() - start;`),
      );
    }
    const choose = [];
    for (let run = 0; run < runs; run++) {
      await evaluate(`${pageHelpers} markOldTree(); await painted(() => !freshTree()); return true;`);
      await session.eval(`window.__painted = null;
        (async () => { ${pageHelpers}
          await painted(freshTree);
          window.__painted = Date.now();
        })();
        document.querySelector("[data-testid=open-folder-button], [data-testid=change-folder]").click();
        return true;`);
      const dialog = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Open folder$"]).split("\n")[0], 5000, 100);
      await sleep(800);
      xdotool(["windowfocus", "--sync", dialog.value]);
      xdotool(["key", "ctrl+l"]);
      await sleep(300);
      xdotool(["type", "--delay", "5", folder]);
      await sleep(600);
      xdotool(["key", "Delete"]);
      await sleep(200);
      const start = Date.now();
      xdotool(["key", "Return"]);
      const done = await waitFor(() => session.eval("return window.__painted;"), 20000, 20);
      choose.push(done.value - start);
    }
    report("Desktop window (WebKitGTK, native chooser answered to tree painted)", choose, listing, await expandCollapse(evaluate));
  } finally {
    await session.close();
    home.remove();
  }
}

const paths = benchFiles();
console.log(`${paths.length} Markdown files in 17 levels, "big" holding 500; ${runs} runs each`);
await chromium(paths);
if (process.env.DISPLAY) await desktop(paths);
