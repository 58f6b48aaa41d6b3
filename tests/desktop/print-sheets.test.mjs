// Sheets from the real window: two pages per sheet fill a turned sheet, an
// open-ended range typed into GTK's own print dialog runs to the last page,
// and a sheet redraw that hangs is stopped at its limit.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, startSession, seedSession, until, waitFor, waitForAnswer, windowGeometry, xdotool, sleep, screenshot } from "./lib/desktop.mjs";
import { choosePrintOption, invoke, loadPages, waitForPrintEnd, waitForPdf, pageBoxes, pageWords, pdfPageSize } from "./lib/printing.mjs";

let home, session, outDir;

before(async () => {
  home = makeHome();
  outDir = join(home.dir, "printed");
  mkdirSync(outDir);
  // The test host confirms GTK's print dialog as prepared, into outDir.
  session = await startSession(home, { PENRILL_TEST_PRINT_DIR: outDir });
});

after(async () => {
  await session?.close();
  home?.remove();
});

// Full lines of plain text, enough for four pages in portrait and more in landscape.
const markdown = [
  "# Sheets",
  ...Array.from(
    { length: 48 },
    (_, i) =>
      `Line ${i + 1} of a note that runs across the whole width of the page, so that the printed text shows where each page sits on its sheet.`,
  ),
].join("\n\n");

test("two pages per sheet sit side by side on a turned sheet, or one above the other for landscape pages", async () => {
  await seedSession(session, {
    version: 1,
    theme: "light",
    activeIndex: 0,
    tabs: [{ id: "sheets", path: null, markdown, savedMarkdown: markdown, mode: "rich" }],
  });
  const ready = await waitForAnswer(session, `return document.querySelector(".ProseMirror") !== null;`, 30000, 200);
  assert.ok(ready.value, "the document did not open");

  let printed = 0;
  for (const [orientation, sheetSize, pagesSideBySide] of [
    ["portrait", [842, 595], true],
    ["landscape", [595, 842], false],
  ]) {
    xdotool(["key", "--clearmodifiers", "ctrl+p"]);
    await until(session, `document.querySelector('[data-testid="print-dialog"]') && !document.querySelector('[data-testid="print-printer"]').disabled`);
    assert.equal(await choosePrintOption(session, "print-printer", "Print to File"), "Print to File");
    assert.equal(await choosePrintOption(session, "print-paper", "a4"), "a4");
    assert.equal(await choosePrintOption(session, "print-pages-per-side", "2"), "2");
    await session.eval(`document.querySelector('[data-testid="print-orientation-${orientation}"]').click(); return true;`);
    // The preview shows the sheet turned the way the printout will be.
    const preview = await session.eval(`const sheet = document.querySelector(".print-sheet");
      return [sheet.offsetWidth > sheet.offsetHeight, sheet.querySelectorAll(".print-sheet-page").length];`);
    assert.deepEqual(preview, [orientation === "portrait", 2], orientation);
    if (process.env.PENRILL_SCREENSHOTS) screenshot("root", join(process.env.PENRILL_SCREENSHOTS, `sheets-dialog-${orientation}.png`));
    await session.click('[data-testid="print-confirm"]');

    const pdf = join(outDir, `print-${++printed}.pdf`);
    assert.ok(await waitForPdf(pdf), `no PDF in ${orientation}`);
    await until(session, `!document.querySelector('[data-testid="print-dialog"]')`);
    if (process.env.PENRILL_SCREENSHOTS) {
      execFileSync("pdftoppm", ["-png", "-r", "50", pdf, join(process.env.PENRILL_SCREENSHOTS, `sheets-${orientation}`)]);
    }

    assert.deepEqual(pdfPageSize(pdf), sheetSize, orientation);
    const [first] = pageBoxes(pdf);
    const lines = first.words.filter((w) => w.text === "Line");
    assert.ok(lines.length > 0, `no text on the first sheet in ${orientation}`);
    const left = Math.min(...first.words.map((w) => w.xMin));
    const right = Math.max(...first.words.map((w) => w.xMax));
    assert.ok(right - left >= 0.8 * first.width, `${orientation}: text spans ${left}-${right} of ${first.width} pt`);
    // Each page keeps its own number, bottom right of its half of the sheet.
    const numbers = first.words.filter((w) => w.text === "/");
    assert.equal(numbers.length, 2, `${orientation}: ${numbers.length} page numbers on the first sheet`);
    const [a, b] = numbers.sort((p, q) => p.xMin - q.xMin || p.yMin - q.yMin);
    if (pagesSideBySide) {
      assert.ok(a.xMax < first.width / 2 && b.xMin > first.width / 2, `numbers at ${a.xMin} and ${b.xMin}`);
      assert.ok(Math.abs(a.yMin - b.yMin) < 1, "numbers on one line");
    } else {
      assert.ok(a.yMax < first.height / 2 && b.yMin > first.height / 2, `numbers at ${a.yMin} and ${b.yMin}`);
    }
  }
});

test("an open-ended range typed into GTK's print dialog prints to the last page", async () => {
  // A window whose print dialog waits for a person: xdotool plays that part.
  const dialogHome = makeHome();
  // "Print to File" offers output.pdf in the documents folder.
  const documents = join(dialogHome.dir, "documents");
  mkdirSync(documents);
  mkdirSync(join(dialogHome.dir, "config"), { recursive: true });
  writeFileSync(join(dialogHome.dir, "config", "user-dirs.dirs"), `XDG_DOCUMENTS_DIR="${documents}"\n`);
  const own = await startSession(dialogHome);
  try {
    await loadPages(own, 5);
    assert.deepEqual(await invoke(own, "print_document", { job: { printer: "Print to File", paper: "a4" } }), { value: null });
    const dialog = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Print$"]).split("\n").filter(Boolean)[0], 10000, 100);
    assert.ok(dialog.value, "the print dialog did not open");
    await sleep(1500);  // the printer list fills in after the dialog shows
    xdotool(["windowfocus", "--sync", dialog.value]);
    // Alt+E picks "Pages:", which makes its entry usable; a click there, and the range is typed in.
    xdotool(["key", "--clearmodifiers", "alt+e"]);
    const { X, Y } = windowGeometry(dialog.value);
    xdotool(["mousemove", "--sync", String(X + 200), String(Y + 426)]);
    xdotool(["click", "1"]);
    xdotool(["type", "--delay", "50", "3-"]);
    if (process.env.PENRILL_SCREENSHOTS) screenshot("root", join(process.env.PENRILL_SCREENSHOTS, "print-dialog-open-range.png"));
    xdotool(["key", "--clearmodifiers", "Return"]);
    assert.deepEqual(await waitForPrintEnd(own, 30000), ['finished:{"ok":true}', "afterprint"]);
    const pdf = join(documents, "output.pdf");
    assert.ok(await waitForPdf(pdf), "the confirmed dialog wrote no file");
    assert.deepEqual(pageWords(pdf), [["PAGE-3"], ["PAGE-4"], ["PAGE-5"]]);
  } finally {
    await own.close();
    dialogHome.remove();
  }
});

test("a sheet redraw that hangs is stopped at its limit: the status bar says why and printing is free again", async () => {
  // The test host's redraw child hangs, and its limit is cut to a second and a half.
  const hangHome = makeHome();
  const hangOut = join(hangHome.dir, "printed");
  mkdirSync(hangOut);
  const own = await startSession(hangHome, {
    PENRILL_TEST_PRINT_DIR: hangOut,
    PENRILL_TEST_SHEETS_HANG: "1",
    PENRILL_TEST_SHEETS_LIMIT_MS: "1500",
  });
  try {
    await seedSession(own, {
      version: 1,
      theme: "light",
      activeIndex: 0,
      tabs: [{ id: "hang", path: null, markdown, savedMarkdown: markdown, mode: "rich" }],
    });
    const ready = await waitForAnswer(own, `return document.querySelector(".ProseMirror") !== null;`, 30000, 200);
    assert.ok(ready.value, "the document did not open");
    await own.click('[data-testid="print-button"]');
    await until(own, `document.querySelector('[data-testid="print-dialog"]') && !document.querySelector('[data-testid="print-printer"]').disabled`);
    assert.equal(await choosePrintOption(own, "print-printer", "Print to File"), "Print to File");
    await own.click('[data-testid="print-confirm"]');
    const message = "Preparing the pages took longer than 2 seconds, so nothing was printed.";
    await until(own, `document.body.innerText.includes(${JSON.stringify(message)})`, 30000);
    if (process.env.PENRILL_SCREENSHOTS) screenshot("root", join(process.env.PENRILL_SCREENSHOTS, "sheets-hung.png"));
    const redraws = () => own.appProcesses().filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--compose-sheets");
      } catch {
        return false;
      }
    });
    assert.deepEqual(redraws(), [], "the hung child is still there");
    assert.equal(existsSync(join(hangOut, "print-1.pdf")), false, "a file was written");
    await until(own, `(() => { const b = document.querySelector('[data-testid="print-button"]'); return !b.disabled && b.title.startsWith("Print ("); })()`);
    // File > Print… opens the dialog again: the menu item is no longer held.
    // A held item ignores every click, so a menu slow to open on a loaded machine may be tried again.
    const win = await editorWindow();
    const opened = await waitFor(async () => {
      xdotool(["mousemove", "--window", win, "75", "12", "click", "1"]);
      await sleep(800);
      xdotool(["mousemove", "--window", win, "120", "139", "click", "1"]);
      const shown = await waitForAnswer(own, `return document.querySelector('[data-testid="print-dialog"]') !== null;`, 3000);
      if (!shown.value) xdotool(["key", "Escape"]);
      return shown.value;
    }, 30000, 100);
    assert.ok(opened.value, "File > Print… did not open the dialog");
  } finally {
    await own.close();
    hangHome.remove();
  }
});
