// The round trip of real Markdown through the formatted editor in Chromium: open a
// document, read the stored text back, type one character in the middle, and judge
// what came back. Shared by the corpus test and bench/editor/roundtrip.mjs.
import { readdir, readFile } from "node:fs/promises";
import { basename, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { micromark } from "micromark";
import { gfm, gfmHtml } from "micromark-extension-gfm";
import { math, mathHtml } from "micromark-extension-math";
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { openBrowserPage } from "./harness.mjs";

const corpusDir = resolve(fileURLToPath(new URL("../corpus", import.meta.url)));

/** The corpus: real files (package READMEs and change logs, our own fixtures) and small examples by section. */
export async function loadCorpus() {
  const files = [];
  for (const folder of ["npm", "own"]) {
    for (const name of (await readdir(join(corpusDir, folder))).sort()) {
      files.push({ name: `${folder}/${name}`, markdown: await readFile(join(corpusDir, folder, name), "utf8") });
    }
  }
  const examples = JSON.parse(await readFile(join(corpusDir, "examples.json"), "utf8")).map((example, index) => ({
    name: `${example.section} #${index + 1}`,
    markdown: example.markdown,
  }));
  return { files, examples };
}

const modulesDir = resolve(fileURLToPath(new URL("../../node_modules", import.meta.url)));
const packageDocument = /^(?:readme|changelog|changes|history)(?:\.[a-z-]+)?\.(?:md|markdown)$/i;

/** Folders of the packages installed for the front end: each name, and each name under a scope. */
async function packageFolders() {
  const folders = [];
  for (const entry of (await readdir(modulesDir, { withFileTypes: true })).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    if (!entry.isDirectory() || entry.name.startsWith(".")) continue;
    const folder = join(modulesDir, entry.name);
    if (!entry.name.startsWith("@")) {
      folders.push(folder);
      continue;
    }
    for (const inner of (await readdir(folder, { withFileTypes: true })).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      if (inner.isDirectory()) folders.push(join(folder, inner.name));
    }
  }
  return folders;
}

/**
 * A second corpus gathered at run time, so that no file is chosen by hand: every README
 * and change log at the top of each package under web/node_modules.
 */
export async function loadPackageCorpus() {
  const files = [];
  for (const folder of await packageFolders()) {
    for (const name of (await readdir(folder)).sort()) {
      if (!packageDocument.test(name)) continue;
      const path = join(folder, name);
      files.push({ name: `${path.slice(modulesDir.length + 1, -name.length - 1)}/${basename(path)}`, markdown: await readFile(path, "utf8") });
    }
  }
  return files;
}

/** CommonMark's reference examples, tabs as tabs (the examples show them as arrows). */
export async function loadCommonMarkExamples() {
  const { tests } = await import("commonmark-spec");
  return tests.map((example) => ({ name: `${example.section} #${example.number}`, markdown: example.markdown.replace(/\u2192/g, "\t") }));
}

const parser = unified().use(remarkParse).use(remarkGfm).use(remarkMath);

/** HTML of a text in CommonMark with GFM and math, raw HTML kept, as a reader would see it rendered. */
export function render(markdown) {
  return micromark(markdown, {
    allowDangerousHtml: true,
    extensions: [gfm(), math()],
    htmlExtensions: [gfmHtml(), mathHtml()],
  });
}

/** Whether `after` is `before` with exactly one character added. */
function oneCharacterAdded(before, after) {
  if (after.length !== before.length + 1) return false;
  let i = 0;
  while (i < before.length && before[i] === after[i]) i++;
  return after.slice(0, i) + after.slice(i + 1) === before;
}

/**
 * Whether the edit left every line outside one top-level block as it was: the lines
 * between the common head and tail of both texts hold at most one block of the original.
 */
export function keptUntouchedLines(before, after) {
  const a = before.split("\n");
  const b = after.split("\n");
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  const changed = a.slice(head, a.length - tail).join("\n");
  return parser.parse(changed).children.length <= 1;
}

/** Whether `after` differs from `before` in one line at most, line endings included. */
export function onlyOneLineChanged(before, after) {
  const a = before.split("\n");
  const b = after.split("\n");
  return a.length === b.length && a.filter((line, index) => line !== b[index]).length <= 1;
}

/** Opens one page that shows, on each `show(markdown)`, that text as a clean tab in the formatted view. */
export async function openRoundTripPage(origin) {
  const handle = await openBrowserPage();
  await handle.page.addInitScript(() => {
    const next = sessionStorage.getItem("next-doc");
    if (next === null) return;
    sessionStorage.removeItem("next-doc");
    const tab = { id: "doc", path: "doc.md", markdown: next, savedMarkdown: next, mode: "rich" };
    localStorage.setItem("corvel.session.v1", JSON.stringify({ version: 1, theme: "light", activeIndex: 0, tabs: [tab] }));
  });
  await handle.page.goto(`${origin}/`);
  return handle;
}

async function storedTab(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem("corvel.session.v1") ?? "null")?.tabs?.[0] ?? null);
}

/**
 * Puts the caret at the end of the top-level paragraph nearest the middle, or where there
 * is none, of the text block with text nearest the middle; false when there is none.
 */
function caretInMiddleParagraph(page, anyBlock) {
  return page.evaluate((anyBlock) => {
    const withText = (selector) => [...document.querySelectorAll(selector)].filter((p) => p.textContent.trim() !== "");
    let paragraphs = withText(".ProseMirror > p");
    if (paragraphs.length === 0 && anyBlock) paragraphs = withText(".ProseMirror :is(p, h1, h2, h3, h4, h5, h6)");
    if (paragraphs.length === 0) return false;
    const target = paragraphs[Math.floor(paragraphs.length / 2)];
    const range = document.createRange();
    range.selectNodeContents(target);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return true;
  }, anyBlock);
}

/**
 * Opens `markdown` and types one character: reports whether the stored text stayed
 * byte-identical and clean on open and, after the edit, whether every line outside the
 * edited block was kept and the rendered page differs by the one character only.
 */
export async function roundTrip(page, markdown, anyBlock = false) {
  await page.evaluate((text) => sessionStorage.setItem("next-doc", text), markdown);
  await page.reload();
  await page.waitForSelector(".ProseMirror");
  // Past the session write that follows the editor's start.
  await page.waitForTimeout(350);
  const opened = await storedTab(page);
  const result = {
    identicalOnOpen: opened?.markdown === markdown && opened?.savedMarkdown === markdown,
    edited: false,
    keptUntouched: true,
    oneLine: true,
    rendersSame: true,
    text: null,
  };
  if (!(await caretInMiddleParagraph(page, anyBlock))) return result;
  await page.keyboard.type("Z");
  const deadline = Date.now() + 3000;
  let tab = await storedTab(page);
  while (tab?.markdown === markdown && Date.now() < deadline) {
    await page.waitForTimeout(50);
    tab = await storedTab(page);
  }
  const text = tab?.markdown ?? markdown;
  result.edited = text !== markdown;
  result.text = text;
  result.keptUntouched = result.edited && keptUntouchedLines(markdown, text);
  result.oneLine = result.edited && onlyOneLineChanged(markdown, text);
  result.rendersSame = result.edited && oneCharacterAdded(render(markdown), render(text));
  return result;
}
