// Printing to real CUPS queues from the window: a private cupsd with two
// queues whose jobs land as PDFs in a folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { makeHome, startSession, waitFor, xdotool } from "./lib/desktop.mjs";
import { cupsAvailable, startCups } from "./lib/cups.mjs";
import { invoke, loadPages, waitForPrintEnd, waitForPdf, pdfPageSize, pageWords } from "./lib/printing.mjs";

let home, session, cups;
const skip = cupsAvailable() ? false : "cupsd is not installed (scripts/install-deps.sh installs it)";

before(async () => {
  if (skip) return;
  cups = await startCups();
  cups.addQueue("Office_Laser", { makeDefault: true });
  cups.addQueue("alpha");
  home = makeHome();
  session = await startSession(home, { CUPS_SERVER: cups.socket, PENRILL_TEST_PRINT_DIR: join(home.dir, "unused") });
});

after(async () => {
  await session?.close();
  home?.remove();
  await cups?.stop();
});

let jobs = 0;
/** Prints the four-page document to a queue; returns the PDF the queue received and the page events. */
async function printToQueue(job) {
  await loadPages(session, 4);
  assert.deepEqual(await invoke(session, "print_document", { job }), { value: null });
  const events = await waitForPrintEnd(session);
  const path = join(cups.jobs, `job-${++jobs}.pdf`);
  assert.ok(await waitForPdf(path), `the queue got no job for ${JSON.stringify(job)}`);
  return { path, events };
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
  const { path, events } = await printToQueue({ printer: "alpha", paper: "a4", orientation: "landscape", pages: "2-3" });
  assert.deepEqual(events, ['finished:{"ok":true}', "afterprint"]);
  assert.deepEqual(pdfPageSize(path), [842, 595]);
  assert.deepEqual(pageWords(path), [["PAGE-2"], ["PAGE-3"]]);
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
    const path = join(cups.jobs, `job-${jobs + 1}.pdf`);
    const printed = await waitFor(async () => {
      xdotool(["windowfocus", "--sync", dialog.value]);
      xdotool(["key", "--clearmodifiers", "Return"]);
      return waitForPdf(path, 1500);
    }, 15000, 500);
    assert.ok(printed.value, "the confirmed dialog sent no job");
    jobs++;
    assert.deepEqual(await waitForPrintEnd(own), ['finished:{"ok":true}', "afterprint"]);
    assert.deepEqual(pdfPageSize(path), [842, 595]);
    assert.deepEqual(pageWords(path), [["PAGE-1", "PAGE-2"], ["PAGE-3"]]);
  } finally {
    await own.close();
    dialogHome.remove();
  }
});
