// Printing to real CUPS queues from the window: a private cupsd with two
// queues whose jobs land as PDFs in a folder, and a second one without a
// default printer whose only queue has a driver file with US Letter paper.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { makeHome, startSession, waitFor, xdotool, sleep, screenshot } from "./lib/desktop.mjs";
import { readFileSync } from "node:fs";
import { cupsAvailable, startCups, letterPpd } from "./lib/cups.mjs";
import { invoke, loadPages, waitForPrintEnd, waitForPdf, pdfPageSize, pageWords, pageBoxes, pageNumbers } from "./lib/printing.mjs";

let home, session, cups;
// The server without a default printer, and a window printing through it.
let plainHome, plainSession, plainCups;
const skip = cupsAvailable() ? false : "cupsd is not installed (scripts/install-deps.sh installs it)";

before(async () => {
  if (skip) return;
  cups = await startCups();
  cups.addQueue("Office_Laser", { makeDefault: true });
  cups.addQueue("alpha");
  home = makeHome();
  session = await startSession(home, { CUPS_SERVER: cups.socket, PENRILL_TEST_PRINT_DIR: join(home.dir, "unused") });
  plainCups = await startCups();
  plainCups.addQueue("zeta", { ppd: letterPpd });
  plainHome = makeHome();
  // The locale's paper here is A4 (C locale), the queue's own is Letter.
  plainSession = await startSession(plainHome, { CUPS_SERVER: plainCups.socket, PENRILL_TEST_PRINT_DIR: join(plainHome.dir, "unused") });
});

after(async () => {
  await session?.close();
  home?.remove();
  await cups?.stop();
  await plainSession?.close();
  plainHome?.remove();
  await plainCups?.stop();
});

const jobCounts = new Map();
/**
 * Prints the four-page document to a queue of `server` from `window`; returns
 * the PDF the queue received, the job's options and the page events.
 */
async function printToQueue(job, window = session, server = cups) {
  await loadPages(window, 4);
  assert.deepEqual(await invoke(window, "print_document", { job }), { value: null });
  const events = await waitForPrintEnd(window);
  const id = (jobCounts.get(server) ?? 0) + 1;
  jobCounts.set(server, id);
  const path = join(server.jobs, `job-${id}.pdf`);
  assert.ok(await waitForPdf(path), `the queue got no job for ${JSON.stringify(job)}`);
  const options = readFileSync(join(server.jobs, `job-${id}.options`), "utf8").trim().split(/\s+/);
  return { path, options, events };
}

test("the queues are listed, the server's default first", { skip }, async () => {
  const { value } = await invoke(session, "list_printers", {});
  assert.deepEqual(value, [
    { name: "Office_Laser", default: true },
    { name: "alpha", default: false },
    { name: "Print to File", default: false },
  ]);
});

test("landscape to a queue prints the text, not blank pages", { skip }, async () => {
  const { path, events } = await printToQueue({ printer: "alpha", paper: "a4", orientation: "landscape", pages: "2-3", margin: 16 });
  assert.deepEqual(events, ['finished:{"ok":true}', "afterprint"]);
  assert.deepEqual(pdfPageSize(path), [842, 595]);
  assert.deepEqual(pageWords(path), [["PAGE-2"], ["PAGE-3"]]);
  assert.deepEqual(pageNumbers(path, (16 * 72) / 25.4), ["2 / 4", "3 / 4"]);
});

test("without a default printer the queue comes before the file printer", { skip }, async () => {
  const { value } = await invoke(plainSession, "list_printers", {});
  assert.deepEqual(value, [
    { name: "zeta", default: false },
    { name: "Print to File", default: false },
  ]);
});

test("the printer's default paper is the queue's own, a chosen paper wins", { skip }, async () => {
  // No printer named and none the default: the queue, on its Letter paper.
  const own = await printToQueue({ printer: "", paper: "default" }, plainSession, plainCups);
  assert.deepEqual(pdfPageSize(own.path), [612, 792]);
  assert.ok(own.options.includes("PageSize=Letter"), own.options.join(" "));
  const a4 = await printToQueue({ printer: "zeta", paper: "a4" }, plainSession, plainCups);
  assert.deepEqual(pdfPageSize(a4.path), [595, 842]);
  const legal = await printToQueue({ printer: "zeta", paper: "legal", orientation: "landscape" }, plainSession, plainCups);
  assert.deepEqual(pdfPageSize(legal.path), [1008, 612]);
});

test("grayscale reaches the queue as the job's colour mode", { skip }, async () => {
  const gray = await printToQueue({ printer: "zeta", color: "grayscale" }, plainSession, plainCups);
  assert.ok(gray.options.includes("print-color-mode=monochrome"), gray.options.join(" "));
  assert.ok(gray.options.includes("ColorModel=Gray"), gray.options.join(" "));
  const colour = await printToQueue({ printer: "zeta", color: "color" }, plainSession, plainCups);
  assert.ok(!colour.options.some((o) => o.startsWith("print-color-mode=") && o !== "print-color-mode=color"), colour.options.join(" "));
  assert.ok(!colour.options.includes("ColorModel=Gray"), colour.options.join(" "));
  // A raw queue takes the IPP attribute too.
  const raw = await printToQueue({ printer: "alpha", color: "grayscale" });
  assert.ok(raw.options.includes("print-color-mode=monochrome"), raw.options.join(" "));
});

test("an empty printer name prints on the default queue, sheets laid out", { skip }, async () => {
  const { path } = await printToQueue({ printer: "  ", paper: "letter", pagesPerSide: 4 });
  assert.deepEqual(pdfPageSize(path), [612, 792]);
  assert.deepEqual(pageWords(path), [["PAGE-1", "PAGE-2", "PAGE-3", "PAGE-4"]]);
});

test("the settings survive GTK's print dialog, confirmed with the keyboard", { skip }, async () => {
  // A window whose print dialog waits for a person: xdotool plays that part.
  const dialogHome = makeHome();
  const own = await startSession(dialogHome, { CUPS_SERVER: cups.socket });
  try {
    await loadPages(own, 4);
    const job = { printer: "alpha", paper: "a4", orientation: "landscape", pagesPerSide: 2, pages: "1-3" };
    assert.deepEqual(await invoke(own, "print_document", { job }), { value: null });
    const dialog = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Print$"]).split("\n").filter(Boolean)[0], 10000, 100);
    assert.ok(dialog.value, "the print dialog did not open");
    // The queue list fills in after the dialog shows; Return prints once "alpha" is selected.
    const path = join(cups.jobs, `job-${(jobCounts.get(cups) ?? 0) + 1}.pdf`);
    const printed = await waitFor(async () => {
      xdotool(["windowfocus", "--sync", dialog.value]);
      xdotool(["key", "--clearmodifiers", "Return"]);
      return waitForPdf(path, 1500);
    }, 15000, 500);
    assert.ok(printed.value, "the confirmed dialog sent no job");
    jobCounts.set(cups, (jobCounts.get(cups) ?? 0) + 1);
    assert.deepEqual(await waitForPrintEnd(own), ['finished:{"ok":true}', "afterprint"]);
    // Two landscape pages to a sheet: the sheet turns to portrait, one page above the other.
    assert.deepEqual(pdfPageSize(path), [595, 842]);
    assert.deepEqual(pageWords(path), [["PAGE-1", "PAGE-2"], ["PAGE-3"]]);
  } finally {
    await own.close();
    dialogHome.remove();
  }
});

test("the chosen margin survives a paper changed in GTK's print dialog", { skip }, async () => {
  // A window whose print dialog waits for a person: xdotool plays that part.
  const dialogHome = makeHome();
  const own = await startSession(dialogHome, { CUPS_SERVER: cups.socket });
  try {
    await loadPages(own, 2);
    const margin = (30 * 72) / 25.4;
    assert.deepEqual(await invoke(own, "print_document", { job: { printer: "alpha", paper: "a4", margin: 30 } }), { value: null });
    const dialog = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Print$"]).split("\n").filter(Boolean)[0], 10000, 100);
    assert.ok(dialog.value, "the print dialog did not open");
    // Page Setup tab, then from Orientation back to Paper size and the next
    // paper in its list; past Orientation and Cancel to Print, and press it.
    await sleep(1000);  // the queue's options fill in after the dialog shows
    xdotool(["windowfocus", "--sync", dialog.value]);
    for (const key of ["ctrl+Page_Down", "alt+i", "shift+Tab", "Down", "Tab", "Tab", "Tab"]) {
      xdotool(["key", "--clearmodifiers", key]);
      await sleep(300);
    }
    if (process.env.PENRILL_SCREENSHOTS) screenshot("root", join(process.env.PENRILL_SCREENSHOTS, "print-dialog-paper.png"));
    const path = join(cups.jobs, `job-${(jobCounts.get(cups) ?? 0) + 1}.pdf`);
    xdotool(["key", "--clearmodifiers", "Return"]);
    assert.ok(await waitForPdf(path, 15000), "the confirmed dialog sent no job");
    jobCounts.set(cups, (jobCounts.get(cups) ?? 0) + 1);
    assert.deepEqual(await waitForPrintEnd(own), ['finished:{"ok":true}', "afterprint"]);
    assert.notDeepEqual(pdfPageSize(path), [595, 842], "the paper was not changed in the dialog");
    const [first] = pageBoxes(path);
    const word = first.words.find((w) => w.text === "PAGE-1");
    assert.ok(word && word.xMin >= margin && word.yMin >= margin, `PAGE-1 at ${JSON.stringify(word)}, margin ${margin} pt`);
    assert.deepEqual(pageNumbers(path, margin), ["1 / 2", "2 / 2"]);
  } finally {
    await own.close();
    dialogHome.remove();
  }
});

test("two pages per sheet reach a queue side by side on a turned sheet, as landscape pages do", { skip }, async () => {
  const { path, events } = await printToQueue({ printer: "alpha", paper: "a4", pagesPerSide: 2, margin: 16 });
  assert.deepEqual(events, ['finished:{"ok":true}', "afterprint"]);
  assert.deepEqual(pdfPageSize(path), [842, 595]);
  assert.deepEqual(pageWords(path), [["PAGE-1", "PAGE-2"], ["PAGE-3", "PAGE-4"]]);
});
