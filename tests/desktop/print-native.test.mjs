// Native printing from the real window: the printer list, the print command's
// answers, the PDF that "Print to File" writes with each setting, and the
// page events that tell the page how a print ended.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { makeHome, startSession, seedSession, waitFor, waitForAnswer, xdotool, screenshot, editorWindow, sleep } from "./lib/desktop.mjs";
import { invoke, loadPages, printEvents, waitForPrintEnd, waitForPdf, pdfPageSize, pageWords, wordWidth, pdfPageCount, pageBoxes, pageNumbers } from "./lib/printing.mjs";

let home, session, outDir, printed = 0;

before(async () => {
  home = makeHome();
  outDir = join(home.dir, "printed");
  mkdirSync(outDir);
  // The test host confirms each print dialog as prepared, into outDir.
  session = await startSession(home, { PENRILL_TEST_PRINT_DIR: outDir });
});

after(async () => {
  await session?.close();
  home?.remove();
});

/** Prints a document of `count` pages with `job`; returns the PDF's path and the page events. */
async function printToFile(job, count = 4) {
  await loadPages(session, count);
  const answer = await invoke(session, "print_document", { job: { printer: "Print to File", ...job } });
  assert.deepEqual(answer, { value: null }, JSON.stringify(job));
  const events = await waitForPrintEnd(session);
  const path = join(outDir, `print-${++printed}.pdf`);
  assert.ok(await waitForPdf(path), `no PDF for ${JSON.stringify(job)}`);
  return { path, events };
}

test("the printer list holds the file printer as compact entries", async () => {
  const { value } = await invoke(session, "list_printers", { ignored: true });
  assert.ok(value.some((p) => p.name === "Print to File" && typeof p.default === "boolean"), JSON.stringify(value));
  for (const entry of value) assert.deepEqual(Object.keys(entry), ["name", "default"]);
});

test("a print that goes out tells the page it finished, then afterprint", async () => {
  const { path, events } = await printToFile({ paper: "a4" });
  assert.deepEqual(events, ['finished:{"ok":true}', "afterprint"]);
  assert.deepEqual(pdfPageSize(path), [595, 842]);
  assert.deepEqual(pageWords(path), [["PAGE-1"], ["PAGE-2"], ["PAGE-3"], ["PAGE-4"]]);
});

test("paper, orientation, ranges and scale reach the printed PDF", async () => {
  const letter = await printToFile({ paper: "letter" });
  assert.deepEqual(pdfPageSize(letter.path), [612, 792]);

  const landscape = await printToFile({ paper: "a4", orientation: "landscape" });
  assert.deepEqual(pdfPageSize(landscape.path), [842, 595]);
  assert.deepEqual(pageWords(landscape.path)[0], ["PAGE-1"]);

  const range = await printToFile({ paper: "a4", pages: " 2 - 3 " });
  assert.deepEqual(pageWords(range.path), [["PAGE-2"], ["PAGE-3"]]);

  const full = wordWidth(letter.path, "PAGE-1");
  const half = wordWidth((await printToFile({ paper: "letter", scale: 50 })).path, "PAGE-1");
  assert.ok(full > 0 && Math.abs(half / full - 0.5) < 0.05, `scale 50: ${half} against ${full}`);
});

test("every page is numbered n / N bottom right inside the margin, and nothing else is added", async () => {
  const { path } = await printToFile({ paper: "a4", margin: 16 }, 3);
  const margin = (16 * 72) / 25.4;
  assert.deepEqual(pageNumbers(path, margin), ["1 / 3", "2 / 3", "3 / 3"]);
  assert.deepEqual(
    pageBoxes(path).map((page) => page.words.map((w) => w.text)),
    [["PAGE-1", "1", "/", "3"], ["PAGE-2", "2", "/", "3"], ["PAGE-3", "3", "/", "3"]],
  );
  // In a wider margin the number moves in with it, still inside.
  const wide = await printToFile({ paper: "letter", orientation: "landscape", margin: 32 }, 2);
  assert.deepEqual(pageNumbers(wide.path, (32 * 72) / 25.4), ["1 / 2", "2 / 2"]);
  const box = pageBoxes(wide.path)[0];
  const right = Math.max(...box.words.filter((w) => w.text === "2").map((w) => w.xMax));
  assert.ok(box.width - right > (30 * 72) / 25.4, `the number ends ${box.width - right} pt from the edge`);
});

test("each chosen page prints once, in order, numbered as in the document", async () => {
  for (const [pages, words, numbers] of [
    ["3,3", [["PAGE-3"]], ["3 / 4"]],
    ["1-3,2-4", [["PAGE-1"], ["PAGE-2"], ["PAGE-3"], ["PAGE-4"]], ["1 / 4", "2 / 4", "3 / 4", "4 / 4"]],
    ["4, 1", [["PAGE-1"], ["PAGE-4"]], ["1 / 4", "4 / 4"]],
    ["3-9", [["PAGE-3"], ["PAGE-4"]], ["3 / 4", "4 / 4"]],
  ]) {
    const { path, events } = await printToFile({ paper: "a4", margin: 16, pages });
    assert.deepEqual(events, ['finished:{"ok":true}', "afterprint"], pages);
    assert.deepEqual(pageWords(path), words, pages);
    assert.deepEqual(pageNumbers(path, (16 * 72) / 25.4), numbers, pages);
  }
});

test("pages wholly past the end print nothing and say why", async () => {
  await loadPages(session, 3);
  assert.deepEqual(await invoke(session, "print_document", { job: { printer: "Print to File", pages: "9" } }), { value: null });
  assert.deepEqual(await waitForPrintEnd(session), ['finished:{"ok":false,"message":"This note has only 3 pages."}', "afterprint"]);
  await sleep(300);
  assert.equal(existsSync(join(outDir, `print-${++printed}.pdf`)), false);
});

test("the status bar shows why nothing printed", async () => {
  const markdown = "# One page\n\nShort.\n";
  await seedSession(session, {
    version: 1,
    theme: "light",
    activeIndex: 0,
    tabs: [{ id: "short", path: null, markdown, savedMarkdown: markdown, mode: "rich" }],
  });
  const ready = await waitForAnswer(session, `return document.querySelector(".ProseMirror") !== null;`, 30000, 200);
  assert.ok(ready.value, "the document did not open");
  assert.deepEqual(await invoke(session, "print_document", { job: { printer: "Print to File", pages: "4-5" } }), { value: null });
  printed++;
  const shown = await waitFor(() => session.eval(`return document.body.innerText.includes("This note has only 1 page.");`), 30000, 200);
  assert.ok(shown.value, "the status bar did not show the message");
});

test("copies to a file come collated or page by page", async () => {
  const collated = await printToFile({ paper: "a4", copies: 2 }, 2);
  assert.deepEqual(pageWords(collated.path), [["PAGE-1"], ["PAGE-2"], ["PAGE-1"], ["PAGE-2"]]);
  const grouped = await printToFile({ paper: "a4", copies: 2, collate: false }, 2);
  assert.deepEqual(pageWords(grouped.path), [["PAGE-1"], ["PAGE-1"], ["PAGE-2"], ["PAGE-2"]]);
});

test("several pages per sheet are laid out in order on the chosen paper, turned for 2 and 6", async () => {
  for (const [per, size, sheets] of [
    [2, [842, 595], [["PAGE-1", "PAGE-2"], ["PAGE-3", "PAGE-4"]]],
    [4, [595, 842], [["PAGE-1", "PAGE-2", "PAGE-3", "PAGE-4"]]],
    [6, [842, 595], [["PAGE-1", "PAGE-2", "PAGE-3", "PAGE-4"]]],
  ]) {
    const { path, events } = await printToFile({ paper: "a4", pagesPerSide: per });
    assert.deepEqual(events, ['finished:{"ok":true}', "afterprint"], `pagesPerSide ${per}`);
    assert.deepEqual(pdfPageSize(path), size, `pagesPerSide ${per}`);
    assert.deepEqual(pageWords(path), sheets, `pagesPerSide ${per}`);
  }
  // Landscape with two per sheet keeps the pages' text (the engine's blank-landscape fault).
  const { path } = await printToFile({ paper: "a4", orientation: "landscape", pagesPerSide: 2, pages: "3-4" });
  assert.deepEqual(pdfPageSize(path), [595, 842]);
  assert.deepEqual(pageWords(path), [["PAGE-3", "PAGE-4"]]);
});

test("an unknown printer is refused before any dialog or page event", async () => {
  await loadPages(session, 1);
  const answer = await invoke(session, "print_document", { job: { printer: "  No Such Printer  " } });
  assert.deepEqual(answer, { error: "That printer is not available." });
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await printEvents(session), []);
  assert.equal(pdfPageCount(join(outDir, `print-${printed + 1}.pdf`)), 0);
});

test("a bad job is refused with the page's sentence", async () => {
  assert.deepEqual(await invoke(session, "print_document", { job: { pages: "1-3,0" } }), { error: "Page numbers start at 1." });
  assert.deepEqual(await invoke(session, "print_document", {}), {
    error: "invalid args `job` for command `print_document`: command print_document missing required key job",
  });
});

test("cancelling GTK's print dialog gives the page afterprint alone", async () => {
  // A window of its own whose dialogs wait for a person: xdotool plays that part.
  const dialogHome = makeHome();
  const own = await startSession(dialogHome);
  try {
    await loadPages(own, 2);
    assert.deepEqual(await invoke(own, "print_document", { job: { paper: "a4", copies: 2 } }), { value: null });
    const dialog = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Print$"]).split("\n").filter(Boolean)[0], 10000, 100);
    assert.ok(dialog.value, "the print dialog did not open");
    if (process.env.PENRILL_SCREENSHOTS) screenshot("root", join(process.env.PENRILL_SCREENSHOTS, "print-dialog.png"));
    xdotool(["windowfocus", "--sync", dialog.value]);
    xdotool(["key", "--clearmodifiers", "Escape"]);
    assert.deepEqual(await waitForPrintEnd(own, 10000), ["afterprint"]);
    assert.equal(xdotool(["search", "--onlyvisible", "--name", "^Print$"]), "");
  } finally {
    await own.close();
    dialogHome.remove();
  }
});

test("a web process that dies while the page renders fails the print and leaves the window running", async () => {
  // A session of its own: WebDriver ends its session when the page crashes.
  const crashHome = makeHome();
  const crashOut = join(crashHome.dir, "printed");
  mkdirSync(crashOut);
  const own = await startSession(crashHome, { PENRILL_TEST_PRINT_DIR: crashOut });
  try {
    // The page holds its web process busy as printing starts, so the kill lands mid-print.
    await loadPages(own, 2);
    await own.eval(`addEventListener("beforeprint", () => { const end = Date.now() + 4000; while (Date.now() < end); });`);
    const hostPid = Number(xdotool(["getwindowpid", await editorWindow()]));
    const webProcesses = () =>
      execFileSync("ps", ["-o", "pid=,comm=", "--ppid", String(hostPid)], { encoding: "utf8" })
        .split("\n").filter((l) => l.includes("WebKitWebProc")).map((l) => Number(l.trim().split(/\s+/)[0]));
    const [webProcess] = webProcesses();
    assert.ok(webProcess, "no web process found");
    assert.deepEqual(await invoke(own, "print_document", { job: { printer: "Print to File" } }), { value: null });
    await sleep(500);
    process.kill(webProcess, "SIGKILL");
    // The page comes back in a new web process, the program keeps running, and
    // no torn PDF is left: the file appears only from a whole render, which can
    // still win the race when the page renders before the kill lands.
    const back = await waitFor(() => webProcesses().some((pid) => pid !== webProcess), 15000, 200);
    assert.ok(back.value, "the page did not come back");
    await sleep(3000);
    process.kill(hostPid, 0);  // throws if the program died
    const printed = join(crashOut, "print-1.pdf");
    if (existsSync(printed)) assert.ok(pdfPageCount(printed) > 0, "a torn PDF was left after the web process died");
  } finally {
    await own.close().catch(() => {});
    crashHome.remove();
  }
});
