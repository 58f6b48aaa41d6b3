// Switching back to a tab in the real window: a long document of package READMEs
// (300 KB and 1 MB) in the formatted view beside a short one, the caret put in
// the middle of the long one, then Ctrl+Tab (real keys through XTEST) to the
// short tab and back. Timed in the page from the keydown that goes back to the
// first frame that shows the long document focused, median and slowest of N
// returns; it also says whether the caret came back on the text it was on.
// Then the memory of the whole program (every process of the session, resident
// and proportional) with five 300 KB documents open, each shown once in turn,
// and the short tab shown last.
// Run under X: PENRILL_BUILD=<build dir> xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/tab-switch.mjs [returns]
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, seedSession, sleep, startSession, waitFor, xdotool } from "../tests/desktop/lib/desktop.mjs";
import { readmeMarkdown, summary } from "./editor/documents.mjs";

const returns = Number(process.argv[2] ?? 5);
const shown = `document.querySelector(".editor-frame:not([hidden]) .ProseMirror")`;
const marker = (n) => `Marker paragraph ${n} of the long document.`;

/** A session of `documents` (name and text) in the formatted view, the first shown; resolves once it is editable. */
async function openDocuments(home, documents) {
  const tabs = documents.map(([name, text]) => {
    const path = join(home.dir, `${name}.md`);
    writeFileSync(path, text);
    return { id: name, path, markdown: "", savedMarkdown: "", mode: "rich" };
  });
  const session = await startSession(home);
  await session.scriptTimeout(120000);
  await seedSession(session, { version: 1, theme: "light", activeIndex: 0, tabs });
  await waitShowing(session, documents[0][0]);
  const win = await editorWindow();
  xdotool(["windowfocus", "--sync", win]);
  await sleep(500);
  return session;
}

/** Waits until the tab `name` shows, focused. */
async function waitShowing(session, name) {
  const found = await waitFor(async () => {
    try {
      return await session.eval(`return document.activeElement === ${shown} && ${shown}.textContent.includes(arguments[0]);`, [`tab ${name} `]);
    } catch {
      return false;
    }
  }, 180000, 50);
  if (!found.value) throw new Error(`tab ${name} never showed`);
}

const withName = (name, text) => `Start of tab ${name} here.\n\n${text}`;

async function switchBack(bytes) {
  const home = makeHome();
  const long = readmeMarkdown(bytes);
  const middle = long.indexOf("\n\n", long.length / 2);
  const text = withName("long", long.slice(0, middle) + `\n\n${marker(1)}` + long.slice(middle));
  const session = await openDocuments(home, [["long", text], ["short", withName("short", "A short note.\n")]]);
  const times = [];
  let caretKept = 0;
  try {
    for (let round = 0; round < returns; round++) {
      // The caret in the marker paragraph, after its first word.
      await session.eval(
        `const paragraph = [...${shown}.querySelectorAll(":scope > p")].find((p) => p.textContent === arguments[0]);
         ${shown}.focus();
         const range = document.createRange();
         range.setStart(paragraph.firstChild, 6);
         getSelection().removeAllRanges();
         getSelection().addRange(range);
         paragraph.scrollIntoView({ block: "center" });`,
        [marker(1)],
      );
      await sleep(300);
      xdotool(["key", "--clearmodifiers", "ctrl+Tab"]);
      await waitShowing(session, "short");
      await sleep(500);
      await session.eval(
        `window.__back = null;
         addEventListener("keydown", () => {
           const start = performance.now();
           const check = () => {
             const editor = ${shown};
             if (editor && document.activeElement === editor && editor.textContent.includes("tab long ")) {
               const node = getSelection().focusNode;
               window.__back = { ms: performance.now() - start, caret: node?.textContent === arguments[0] && getSelection().focusOffset === 6 };
             } else requestAnimationFrame(check);
           };
           requestAnimationFrame(check);
         }, { capture: true, once: true });`,
        [marker(1)],
      );
      xdotool(["key", "--clearmodifiers", "ctrl+Tab"]);
      const back = await waitFor(() => session.eval(`return window.__back;`), 180000, 50);
      times.push(back.value.ms);
      if (back.value.caret) caretKept++;
      await sleep(500);
    }
  } finally {
    await session.close();
    home.remove();
  }
  return { ...summary(times), slowest: Math.max(...times), caretKept };
}

function memoryKiB(pids) {
  const field = (text, name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  let rss = 0;
  let pss = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      rss += field(rollup, "Rss");
      pss += field(rollup, "Pss");
    } catch {}
  }
  return { rss, pss };
}

async function fiveTabsMemory() {
  const home = makeHome();
  const base = readmeMarkdown(300 * 1024);
  const documents = [1, 2, 3, 4, 5].map((n) => [`doc${n}`, withName(`doc${n}`, base)]);
  const session = await openDocuments(home, [...documents, ["short", withName("short", "A short note.\n")]]);
  try {
    for (const name of ["doc2", "doc3", "doc4", "doc5", "short"]) {
      xdotool(["key", "--clearmodifiers", "ctrl+Tab"]);
      await waitShowing(session, name);
    }
    await sleep(3000);
    return memoryKiB(session.appProcesses());
  } finally {
    await session.close();
    home.remove();
  }
}

const ms = (value) => `${Math.round(value)} ms`;
console.log(`Back to a formatted tab with Ctrl+Tab, keydown to the first frame showing it focused, ${returns} returns`);
console.log("| document | median | slowest | caret back on its text |");
console.log("|---|---|---|---|");
for (const [label, bytes] of [["300 KB", 300 * 1024], ["1 MB", 1024 * 1024]]) {
  const result = await switchBack(bytes);
  console.log(`| ${label} | ${ms(result.median)} | ${ms(result.slowest)} | ${result.caretKept} of ${returns} |`);
}
const memory = await fiveTabsMemory();
console.log(`Five 300 KB documents each shown once, then a short one: resident ${Math.round(memory.rss / 1024)} MiB, proportional ${Math.round(memory.pss / 1024)} MiB (every process of the program)`);
