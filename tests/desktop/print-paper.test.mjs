// What a long document looks like on paper, printed from the real window
// through the program's dialog to "Print to File": code blocks (one never
// scrolled into view, one on screen with a line longer than the page), display
// math never on screen, headings that fall near page ends and a wide table.
// The PDF's text boxes say where every line landed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeHome, seedSession, startSession, until, waitFor, xdotool, sleep } from "./lib/desktop.mjs";
import { pageBoxes, printThroughDialog, waitForPdf } from "./lib/printing.mjs";

const marginPt = (16 * 72) / 25.4;

const stepLine = (n) => `export const step${String(n).padStart(3, "0")} = measure(${n}, "pass ${n}");`;
const longLine =
  'const crew = ["alder", "birch", "cedar", "dogwood", "elm", "fir", "ginkgo", "hazel", "ironwood", "juniper", "larch", "maple", "oak", "poplar", "rowan", "spruce", "willow", "yew", "zebrawood"];';

// Paragraphs of one to four lines, so that across the document some headings fall near a page end.
const filler = (n) =>
  Array.from({ length: 1 + (n % 4) }, (_, i) => `Section ${n} notes, sentence ${i + 1}: the survey crew walked the line, logged the readings and checked them twice before the next stop.`).join(" ");

const sections = (from, to) =>
  Array.from({ length: to - from + 1 }, (_, i) => {
    const n = from + i;
    const level = n % 5 === 0 ? "###" : "##";
    return `${level} Heading ${n}\n\n${filler(n)}`;
  });

const tableRows = [
  "| Station | North | East | Height | Depth | Reading | Checked | Notes |",
  "| --- | --- | --- | --- | --- | --- | --- | --- |",
  ...Array.from({ length: 6 }, (_, i) => `| Station${i + 1} | 6172345.9876 | 512345.4${i}31 | 104.25 | 3.875 | 0.0${i}42 | yes | Clear skies and a light wind from the west, readings steady all morning |`),
];

// Four addresses side by side are wider than any paper's column: they must wrap, not stand out over the page's edge.
const addressRows = [
  "| First | Second | Third | Fourth |",
  "| --- | --- | --- | --- |",
  `| ${[1, 2, 3, 4].map((i) => `https://survey.example/stations/${i}/readings/spring run${i}`).join(" | ")} |`,
];

const markdown = [
  "# Field report",
  "Readings from the spring survey, printed for the archive.",
  "## Setup",
  "```ts\n" + [1, 2, 3].map(stepLine).join("\n") + "\n" + longLine + "\n```",
  ...sections(1, 14),
  "## Readings",
  tableRows.join("\n"),
  ...sections(15, 22),
  addressRows.join("\n"),
  ...sections(23, 30),
  "```ts\n" + Array.from({ length: 120 }, (_, i) => stepLine(i + 1)).join("\n") + "\n```",
  ...sections(31, 40),
  "$$\n\\int_0^1 x^2 \\, dx = \\frac{1}{3}\n$$",
  "The end of the report.",
].join("\n\n");

const headings = [...markdown.matchAll(/^#+ (.+)$/gm)].map((m) => m[1]);

/** The PDF's pages as lines (words sharing a baseline), leaving out the page number stamp in the bottom margin. */
function pdfLines(pdf) {
  return pageBoxes(pdf).map(({ width, height, words }) => {
    const lines = [];
    for (const word of words.filter((w) => w.yMin < height - marginPt + 2).sort((a, b) => a.yMin - b.yMin || a.xMin - b.xMin)) {
      const line = lines.find((l) => Math.abs(l.yMax - word.yMax) < 2);
      if (line) line.words.push(word);
      else lines.push({ yMax: word.yMax, words: [word] });
    }
    for (const line of lines) {
      line.words.sort((a, b) => a.xMin - b.xMin);
      line.text = line.words.map((w) => w.text).join(" ");
    }
    return { width, height, words, lines };
  });
}

/** Scrolls the view to the top, or the long code block into the middle of the screen. */
function scrollTo(session, where) {
  return session.eval(`const blocks = document.querySelectorAll(".milkdown-code-block");
    if (${where === "long-code"}) blocks[1].scrollIntoView({ block: "center" });
    return true;`);
}

/** Prints the report in `theme` with the view at `where`; answers the PDF, copied into `scratch`. */
async function printReport(theme, where, scratch) {
  const home = makeHome();
  const outDir = join(home.dir, "printed");
  mkdirSync(outDir);
  const session = await startSession(home, { PENRILL_TEST_PRINT_DIR: outDir });
  try {
    await seedSession(session, { version: 1, activeIndex: 0, theme, tabs: [{ id: "report", path: null, markdown, savedMarkdown: markdown, mode: "rich" }] });
    await until(session, `document.querySelectorAll(".milkdown-code-block").length === 3 && document.querySelector(".milkdown-code-block .cm-editor")`, 60000);
    await scrollTo(session, where);
    // Which blocks are live code editors: at the top only the first; scrolled, the long one too.
    const live = `[...document.querySelectorAll(".milkdown-code-block")].map((b) => b.querySelector(".cm-editor") !== null)`;
    if (where === "long-code") await until(session, `${live}[1]`);
    await sleep(1000);
    const shown = await session.eval(`return ${live};`);
    if (where === "top") assert.deepEqual(shown, [true, false, false], "the long block and the math were never on screen");
    const found = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Field report"]).split("\n").filter(Boolean)[0], 10000, 100);
    xdotool(["windowfocus", "--sync", found.value]);
    await printThroughDialog(session, { printer: "Print to File", paper: "a4" });
    const pdf = join(outDir, "print-1.pdf");
    assert.ok(await waitForPdf(pdf, 60000), "the PDF is written");
    const kept = join(scratch, `report-${theme}-${where}.pdf`);
    copyFileSync(pdf, kept);
    return kept;
  } finally {
    await session.close();
    home.remove();
  }
}

/** Every check on one printed report. */
function checkReport(pdf) {
  const pages = pdfLines(pdf);
  const all = pages.flatMap((page, index) => page.lines.map((line) => ({ ...line, page: index })));
  const text = all.map((l) => l.text).join("\n");

  // No line crosses a page end or the side margins: each lies inside the page's printable area. A word's
  // box is its font's whole height, taller than its line; a quarter of it may stand out of the line.
  for (const [index, { width, height, words }] of pages.entries()) {
    for (const w of words.filter((w) => w.yMin < height - marginPt + 2)) {
      const slack = (w.yMax - w.yMin) / 4;
      assert.ok(w.yMin >= marginPt - slack && w.yMax <= height - marginPt + slack, `page ${index + 1}: "${w.text}" at ${w.yMin}-${w.yMax} crosses the page end`);
      assert.ok(w.xMin >= marginPt - 2 && w.xMax <= width - marginPt + 2, `page ${index + 1}: "${w.text}" at ${w.xMin}-${w.xMax} crosses the side margin`);
    }
  }

  // Code: every line of both blocks, each once (a line cut at a page end prints twice, half on each page);
  // no gutter numbers, no math source or label.
  for (let n = 1; n <= 120; n++) {
    const line = new RegExp(`step${String(n).padStart(3, "0")} = measure\\(${n}, "pass ${n}"\\);`, "g");
    assert.equal(text.match(line)?.length, n <= 3 ? 2 : 1, `code line ${n}`);
  }
  assert.match(text, /zebrawood"\];/, "the long line's last word");
  const gutter = all.filter((l) => /^\d+ (export|const) /.test(l.text));
  assert.deepEqual(gutter.map((l) => l.text), [], "no line numbers beside code");
  assert.doesNotMatch(text, /PREVIEW|Preview|\\frac|\\int|\\,/, "no math source or label");
  assert.match(text, /∫/, "the drawn formula");

  // Both code blocks print alike: their shared lines start at the same place in the same type.
  const firstStep = all.filter((l) => l.text.startsWith("export const step001"));
  assert.equal(firstStep.length, 2, "the shared line in both blocks");
  const [a, b] = firstStep.map((l) => l.words[0]);
  assert.ok(Math.abs(a.xMin - b.xMin) < 0.5 && Math.abs(a.yMax - a.yMin - (b.yMax - b.yMin)) < 0.5, `alike: ${JSON.stringify([a, b])}`);

  // Each heading shares its page with the first line after it.
  for (const heading of headings) {
    const at = all.findIndex((l) => l.text === heading);
    assert.ok(at >= 0, `heading "${heading}" printed`);
    const next = all[at + 1];
    if (next) assert.equal(next.page, all[at].page, `"${heading}" ends page ${all[at].page + 1}; "${next.text}" starts the next`);
  }

  // The wide table keeps its words and numbers whole.
  for (let i = 1; i <= 6; i++) assert.ok(pages.some((p) => p.words.some((w) => w.text === `Station${i}`)), `Station${i} whole`);
  const words = pages.flatMap((p) => p.words.map((w) => w.text));
  assert.equal(words.filter((w) => w === "6172345.9876").length, 6, "numbers whole");
  assert.equal(words.filter((w) => /^512345\.4\d31$/.test(w)).length, 6, "numbers whole");
  assert.equal(words.filter((w) => w === "morning").length, 6, "the long notes wrap in their column");
  for (let i = 1; i <= 4; i++) assert.ok(words.includes(`run${i}`), `the last word of address ${i}`);
  // Nothing wider than the column made the engine shrink the printout: body lines fill the column.
  const widest = Math.max(...all.filter((l) => l.text.startsWith("Section")).map((l) => l.words.at(-1).xMax));
  assert.ok(widest > pages[0].width - marginPt - 40, `body lines reach ${widest} of ${pages[0].width - marginPt}`);
  return pages;
}

/** The first page as a picture: white paper, mostly light, with dark text. */
function checkInk(pdf) {
  const prefix = pdf.replace(/\.pdf$/, "-page");
  execFileSync("pdftoppm", ["-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, prefix]);
  const stats = (args) => execFileSync("convert", [`${prefix}.png`, ...args, "info:"], { encoding: "utf8" });
  assert.match(stats(["-format", "%[pixel:p{2,2}]"]), /white|srgb\(255,255,255\)/, "white paper");
  const light = Number(stats(["-colorspace", "gray", "-threshold", "90%", "-format", "%[fx:mean]"]));
  const dark = 1 - Number(stats(["-colorspace", "gray", "-threshold", "35%", "-format", "%[fx:mean]"]));
  assert.ok(light > 0.85, `mostly light: ${light}`);
  assert.ok(dark > 0.005 && dark < 0.08, `dark text, no dark areas: ${dark}`);
}

test("a long report prints whole lines, plain code, drawn math and headings with their text, whatever part was on screen", { timeout: 240000 }, async () => {
  const scratch = mkdtempSync(join(tmpdir(), "penrill-paper-"));
  try {
    const light = await printReport("light", "top", scratch);
    const dark = await printReport("dark", "long-code", scratch);
    const lightPages = checkReport(light);
    const darkPages = checkReport(dark);
    checkInk(light);
    checkInk(dark);
    // The same pages, line for line, printed from the top in the light theme and with the long code block on screen in the dark one.
    assert.deepEqual(
      darkPages.map((p) => p.lines.map((l) => l.text)),
      lightPages.map((p) => p.lines.map((l) => l.text)),
    );
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test("the guide printed without scrolling shows its formula, drawn, and its code as plain code", { timeout: 120000 }, async () => {
  const home = makeHome();
  const outDir = join(home.dir, "printed");
  mkdirSync(outDir);
  const session = await startSession(home, { PENRILL_TEST_PRINT_DIR: outDir });
  try {
    // The seed reloads the page a moment later: wait for the new page's button, not the old one's.
    await session.eval(`window.penrillBeforeSeed = true;`);
    await seedSession(session, { version: 1, activeIndex: 0, theme: "light", tabs: [] });
    await until(session, `!window.penrillBeforeSeed && document.querySelector('[data-testid="guide-button"]')`, 30000);
    await session.click('[data-testid="guide-button"]');
    await until(session, `document.querySelectorAll(".milkdown-code-block").length >= 2`, 60000);
    const found = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Guide"]).split("\n").filter(Boolean)[0], 10000, 100);
    xdotool(["windowfocus", "--sync", found.value]);
    assert.equal(await session.eval(`return document.querySelector(".ProseMirror .katex-display");`), null, "the formula is not drawn on screen");
    await printThroughDialog(session, { printer: "Print to File", paper: "a4" });
    const pdf = join(outDir, "print-1.pdf");
    assert.ok(await waitForPdf(pdf, 60000), "the PDF is written");
    const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    assert.doesNotMatch(text, /a\^2|PREVIEW|Preview/, "no TeX source or label");
    assert.match(text, /a\s*2\s*\+\s*b\s*2\s*=\s*c\s*2/, "the drawn formula");
    assert.match(text, /return `Hello, \$\{name\}/, "the guide's code");
    assert.doesNotMatch(text, /^\s*\d+\s+(function|return|\})/m, "no line numbers beside code");
  } finally {
    await session.close();
    home.remove();
  }
});
