// Printing the page from the real window: the shortcut opens the program's
// dialog, the job goes through the native print command to "Print to File",
// and the PDF of a dark-theme document with a diagram is dark text on white;
// a job held at a private CUPS queue keeps a print under way for as long as
// the checks that no second one starts need.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { drawnDiagramSvg, makeHome, startSession, seedSession, until, waitFor, windowGeometry, xdotool, sleep } from "./lib/desktop.mjs";
import { choosePrintOption, printThroughDialog, waitForPdf, pdfPageCount, pdfPageSize } from "./lib/printing.mjs";
import { cupsAvailable, startCups } from "./lib/cups.mjs";

const markdown = [
  "# Quarterly plan",
  "",
  "Dark on screen, dark ink on white paper.",
  "",
  "```mermaid",
  "flowchart LR",
  "    A[Draft] --> B[Review]",
  "```",
  "",
  "```js",
  "const sheets = 2;",
  "```",
  "",
  "\\pagebreak",
  "",
  "The second sheet starts here.",
].join("\n");

/** The leftmost and topmost dark pixel of a PDF's first page, in points. */
function firstInk(pdf) {
  const prefix = pdf.replace(/\.pdf$/, "-ink");
  execFileSync("pdftoppm", ["-r", "72", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, prefix]);
  const data = readFileSync(`${prefix}.pgm`);
  const [header, width, height] = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(data.toString("latin1", 0, 40));
  let left = Infinity;
  let top = Infinity;
  for (let y = 0; y < Number(height); y++) {
    for (let x = 0; x < Number(width); x++) {
      if (data[header.length + y * Number(width) + x] >= 128) continue;
      left = Math.min(left, x);
      top = Math.min(top, y);
    }
  }
  return [left, top];
}

/** The first page of a PDF as RGB pixels, at 40 dots per inch. */
function firstPagePixels(pdf) {
  const prefix = pdf.replace(/\.pdf$/, "");
  execFileSync("pdftoppm", ["-r", "40", "-f", "1", "-l", "1", "-singlefile", pdf, prefix]);
  const data = readFileSync(`${prefix}.ppm`);
  const [header] = /^P6\s+\d+\s+\d+\s+255\s/.exec(data.toString("latin1", 0, 40));
  const rgb = [];
  for (let i = header.length; i + 2 < data.length; i += 3) rgb.push([data[i], data[i + 1], data[i + 2]]);
  return rgb;
}

/**
 * A session showing the tabs of `record`, once `ready` holds in the page, and
 * its window (found by `title`) with the keyboard in the page.
 */
async function seededSession(home, env, record, title, ready, timeoutMs) {
  const session = await startSession(home, env);
  await seedSession(session, { version: 1, activeIndex: 0, ...record });
  await until(session, ready, timeoutMs);
  // This session's window, by the title the page gave it (an earlier test's window may still be going away).
  const found = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", `^${title}`]).split("\n").filter(Boolean)[0], 10000, 100);
  assert.ok(found.value, "the editor window");
  xdotool(["windowfocus", "--sync", found.value]);
  // A click in the text gives the page the keyboard.
  xdotool(["mousemove", "--window", found.value, "400", "300", "click", "1"]);
  await sleep(500);
  return { session, win: found.value };
}

/** A session whose one tab shows `markdown` as source in the dark theme, and its window. */
function sourceTabSession(home, env) {
  return seededSession(
    home,
    env,
    { theme: "dark", tabs: [{ id: "plan", path: null, markdown, savedMarkdown: markdown, mode: "source" }] },
    "Quarterly plan",
    `document.querySelector('[data-testid="source-editor"]') && document.documentElement.dataset.theme === "dark"`,
  );
}

test("File > Print… opens the program's dialog over the formatted view; Escape closes it and the source comes back", async () => {
  const home = makeHome();
  const { session, win } = await sourceTabSession(home);
  try {
    xdotool(["mousemove", "--window", win, "75", "12", "click", "1"]);
    await sleep(800);
    xdotool(["mousemove", "--window", win, "120", "139", "click", "1"]);
    await until(session, `document.querySelector('[data-testid="print-dialog"]') && document.querySelector(".ProseMirror")`);
    xdotool(["key", "Escape"]);
    await until(session, `!document.querySelector('[data-testid="print-dialog"]') && document.querySelector('[data-testid="source-editor"]')`);
  } finally {
    await session.close();
    home.remove();
  }
});

test("Ctrl+P prints a dark-theme source tab with a diagram to a PDF of dark text on white, and the source comes back", async () => {
  const home = makeHome();
  const outDir = join(home.dir, "printed");
  mkdirSync(outDir);
  const { session } = await sourceTabSession(home, { PENRILL_TEST_PRINT_DIR: outDir });
  try {
    xdotool(["key", "--clearmodifiers", "ctrl+p"]);
    await until(session, `document.querySelector('[data-testid="print-dialog"]')`);
    assert.ok(await session.eval(`return document.querySelector(".ProseMirror") !== null;`), "the formatted view is behind the dialog");
    await until(session, `!document.querySelector('[data-testid="print-printer"]').disabled`);
    assert.equal(
      await session.eval(`return document.querySelector('[data-testid="print-note"]').textContent;`),
      "Page numbers print at the bottom right. The date, title, and address are left off.",
    );
    const printers = await session.eval(`return [...document.querySelectorAll('[data-testid="print-printer"] option')].map((o) => o.value);`);
    assert.ok(printers.includes("Print to File"), JSON.stringify(printers));
    await until(session, drawnDiagramSvg(".ProseMirror"));

    assert.equal(await choosePrintOption(session, "print-printer", "Print to File"), "Print to File");
    assert.equal(await choosePrintOption(session, "print-paper", "a4"), "a4");
    // The sheet's margin, moved in the dialog, reaches the paper.
    await session.eval(`const slider = document.querySelector('[data-testid="print-margin"]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(slider, "24");
      slider.dispatchEvent(new Event("input", { bubbles: true }));
      return true;`);
    await until(session, `document.querySelector('[data-testid="print-margin"]').getAttribute("aria-label") === "Print margin, 24 mm"`);
    // Diagrams go on paper for the print and come back afterwards.
    await session.eval(`window.__paperStates = [];
      new MutationObserver(() => __paperStates.push(document.documentElement.getAttribute("data-diagram-paper")))
        .observe(document.documentElement, { attributeFilter: ["data-diagram-paper"] });
      return true;`);
    await session.click('[data-testid="print-confirm"]');

    const pdf = join(outDir, "print-1.pdf");
    assert.ok(await waitForPdf(pdf), "the PDF is written");
    // The print's end switches the tab back to its source and the diagrams back to the dark palette.
    await until(session, `document.querySelector('[data-testid="source-editor"]') && !document.querySelector('[data-testid="print-dialog"]')`);
    await until(session, `!document.documentElement.hasAttribute("data-diagram-paper")`);
    assert.deepEqual(await session.eval("return window.__paperStates;"), ["true", null]);

    assert.deepEqual(pdfPageSize(pdf), [595, 842]);
    const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    const pages = text.split("\f").slice(0, -1);
    assert.equal(pages.length, 2, text);
    assert.match(pages[0], /Quarterly plan[\s\S]*Dark on screen, dark ink on white paper\.[\s\S]*const sheets = 2;/);
    assert.match(pages[1], /The second sheet starts here\./);
    for (const chrome of ["Margin", "Width", "Markdown", "Formatted", "\\d+ words", "Choose where this note goes"]) {
      assert.doesNotMatch(text, new RegExp(chrome), chrome);
    }

    // Where the ink starts, not a text box: box heights follow the fonts' metrics, which the sheet redraw re-embeds.
    const [left, top] = firstInk(pdf);
    const margin = (24 * 72) / 25.4;
    assert.ok(Math.abs(Number(left) - margin) < 3, `left edge ${left} for 24 mm`);
    assert.ok(Number(top) > margin - 1 && Number(top) < margin + 14, `top edge ${top} for 24 mm`);

    const pixels = firstPagePixels(pdf);
    const sum = ([r, g, b]) => r + g + b;
    assert.deepEqual(pixels[0], [255, 255, 255], "white paper");
    const dark = pixels.filter((p) => sum(p) < 200).length;
    const light = pixels.filter((p) => sum(p) > 690).length;
    assert.ok(dark > 50, `dark text is there: ${dark}`);
    assert.ok(dark / pixels.length < 0.04, `no dark areas: ${dark} of ${pixels.length}`);
    assert.ok(light / pixels.length > 0.85, `mostly white: ${light} of ${pixels.length}`);
    // Diagram boxes in mermaid's light palette (#ececff), not its dark one.
    const lavender = pixels.filter(([r, g, b]) => Math.abs(r - 236) < 6 && Math.abs(g - 236) < 6 && b > 248).length;
    assert.ok(lavender > 300, `light diagram boxes: ${lavender}`);
  } finally {
    await session.close();
    home.remove();
  }
});

// Two lines and one line in turn: seventeen of them fill most of an A4 page at the default margin.
const paragraphs = (count) =>
  Array.from({ length: count }, (_, i) =>
    `Paragraph ${i + 1}. ${i % 2 ? "Short paragraphs fill the page." : "Short paragraphs make a page of plain text that fills most of one sheet of paper."}`,
  );
const readme = [
  "# Penrill notes",
  "A short README with one of everything the editor draws.",
  "## Flow",
  "```mermaid\nflowchart LR\n    A[Write] --> B[Print]\n```",
  "## Table",
  "| Part | Pages |\n| --- | --- |\n| Intro | 1 |\n| Body | 2 |",
  "## Math",
  "$$\nE = mc^2\n$$",
  "## Code",
  "```js\nconst pages = 1;\nconsole.log(pages);\n```",
  "That is all.",
];

// A diagram is drawn again for paper while the page is laid out for printing; that draw must not
// add to the page, or a document that fits on one sheet prints a blank second one.
for (const [name, theme, blocks, title, labels] of [
  [
    "fifteen paragraphs and a two-box diagram",
    "light",
    [...paragraphs(15), "```mermaid\nflowchart LR\n    A[Draft] --> B[Review]\n```"],
    "Untitled",
    ["Draft", "Review"],
  ],
  ["a README with a diagram, a table, math and code", "dark", readme, "Penrill notes", ["Write", "Print", "Intro", "That is all."]],
]) {
  test(`${name} print on one A4 page in the ${theme} theme`, async () => {
    const home = makeHome();
    const outDir = join(home.dir, "printed");
    mkdirSync(outDir);
    const text = blocks.join("\n\n");
    const { session } = await seededSession(
      home,
      { PENRILL_TEST_PRINT_DIR: outDir },
      { theme, tabs: [{ id: "doc", path: null, markdown: text, savedMarkdown: text, mode: "rich" }] },
      title,
      drawnDiagramSvg(".ProseMirror"),
      60000,
    );
    try {
      await printThroughDialog(session, { printer: "Print to File", paper: "a4" });
      const pdf = join(outDir, "print-1.pdf");
      assert.ok(await waitForPdf(pdf), "the PDF is written");
      const printed = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
      assert.equal(pdfPageCount(pdf), 1, printed);
      for (const label of labels) assert.match(printed, new RegExp(label), label);
    } finally {
      await session.close();
      home.remove();
    }
  });
}

/** Dark pixels (text in the normal menu colour) in a strip of a screenshot. */
function darkPixels(png, x, y, width, height) {
  const out = execFileSync("convert", [png, "-crop", `${width}x${height}+${x}+${y}`, "-colorspace", "gray", "-threshold", "35%", "-format", "%[fx:int(w*h*(1-mean))]", "info:"], { encoding: "utf8" });
  return Number(out.trim());
}

test("while a print is under way Ctrl+P, File > Print… and the toolbar start no second one, and the tab that printed gets its source back", { skip: cupsAvailable() ? false : "cupsd is not installed" }, async () => {
  const home = makeHome();
  const text = "# Held print\n\nA short document.";
  const other = "# Other tab\n\nShort.";
  let cups, hold, session;
  try {
    cups = await startCups();
    cups.addQueue("Held");
    // The queue takes the job only when the test lets it through: until then the print is being spooled.
    hold = await cups.jobHold();
    let win;
    ({ session, win } = await seededSession(
      home,
      { CUPS_SERVER: hold.socket, PENRILL_TEST_PRINT_DIR: join(home.dir, "unused") },
      {
        theme: "light",
        tabs: [
          { id: "held", path: null, markdown: text, savedMarkdown: text, mode: "source" },
          { id: "other", path: null, markdown: other, savedMarkdown: other, mode: "rich" },
        ],
      },
      "Held print",
      `document.querySelector('[data-testid="source-editor"]')`,
    ));
    const geometry = windowGeometry(win);
    const menuShot = join(home.dir, "menu.png");
    // Opens the File menu and returns how dark its "Print…" row is: dark text, or greyed out;
    // `clickRow` then clicks the row too.
    const printItemInk = (clickRow) => {
      xdotool(["mousemove", "--window", win, "75", "12", "click", "1"]);
      execFileSync("sleep", ["0.8"]);
      execFileSync("import", ["-window", "root", menuShot]);
      if (clickRow) {
        xdotool(["mousemove", "--window", win, "120", "139", "click", "1"]);
        execFileSync("sleep", ["0.3"]);
      }
      xdotool(["key", "Escape"]);
      // The keyboard back to the page.
      xdotool(["mousemove", "--window", win, "400", "300", "click", "1"]);
      return darkPixels(menuShot, geometry.X + 80, geometry.Y + 130, 140, 18);
    };
    const secondDialog = () => session.eval(`return document.querySelector('[data-testid="print-dialog"]') !== null;`);

    await printThroughDialog(session, { printer: "Held", paper: "a4" });
    assert.ok((await waitFor(() => hold.holdingJob(), 60000, 100)).value, "the job reached the queue");
    await until(session, `!document.querySelector('[data-testid="print-dialog"]')`);
    assert.deepEqual(
      await session.eval(`const b = document.querySelector('[data-testid="print-button"]'); return [b.title, b.disabled];`),
      ["Printing…", true],
    );
    xdotool(["key", "--clearmodifiers", "ctrl+p"]);
    await sleep(800);
    assert.equal(await secondDialog(), false, "no second dialog from Ctrl+P");
    const busyInk = printItemInk(true);
    await sleep(800);
    assert.equal(await secondDialog(), false, "no second dialog from File > Print…");
    await session.eval(`document.querySelector('[data-testid="print-button"]').click(); return true;`);
    await sleep(500);
    assert.equal(await secondDialog(), false, "no second dialog from the toolbar");
    // Another tab is active when the print ends.
    await session.eval(`document.querySelectorAll('[role="tab"]')[1].click(); return true;`);
    await until(session, `document.querySelector('[role="tab"][aria-selected="true"]').textContent.includes("Other tab")`);
    assert.ok(hold.holdingJob(), "all of that happened while the print was under way");

    hold.release();
    assert.ok(await waitForPdf(join(cups.jobs, "job-1.pdf")), "the queue printed the job");
    await until(session, `document.querySelector('[data-testid="print-button"]').title.startsWith("Print (")`);
    const idleInk = printItemInk(false);
    assert.ok(idleInk > 40 && busyInk < idleInk / 4, `"Print…" greyed while printing: ${busyInk} dark pixels against ${idleInk} after`);
    assert.ok(await session.eval(`return document.querySelector(".ProseMirror") !== null && !document.querySelector('[data-testid="source-editor"]');`), "the other tab stays formatted");
    await session.eval(`document.querySelectorAll('[role="tab"]')[0].click(); return true;`);
    await until(session, `document.querySelector('[data-testid="source-editor"]')`);
    await sleep(500);
    assert.deepEqual(readdirSync(cups.jobs).filter((name) => name.endsWith(".pdf")), ["job-1.pdf"], "one print");
  } finally {
    hold?.release();
    await session?.close();
    await hold?.close();
    await cups?.stop();
    home.remove();
  }
});
