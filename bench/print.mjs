// Printing from the real window to a file. First a 20-page document with
// diagrams: the time from the print dialog's confirmation to the PDF written
// whole, median of N prints (the test host confirms GTK's dialog at once, so
// the time is the page's render, the native redraw of the sheets with their
// page numbers, and the file). Then the program's own memory (resident, of the
// test host process) after each hundred of three hundred more prints of one page.
// Run under X: PENRILL_BUILD=<build dir> xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/print.mjs [N]
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { drawnDiagramSvg, makeHome, startSession, seedSession, sleep, waitFor } from "../tests/desktop/lib/desktop.mjs";
import { invoke, waitForPdf, pdfPageCount } from "../tests/desktop/lib/printing.mjs";

const runs = Number(process.argv[2] ?? 5);
const memoryPrints = 100;

/** Resident memory of the test host process in KiB. */
function hostKiB(session) {
  for (const pid of session.appProcesses()) {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("penrill-test")) continue;
      return Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
    } catch {}
  }
  return null;
}

/** Prints once to the file `print-<n>.pdf` and waits for it. */
async function printOnce(session, n, job) {
  const answer = await invoke(session, "print_document", { job: { printer: "Print to File", paper: "a4", margin: 16, ...job } });
  if (answer.error) throw new Error(answer.error);
  if (!(await waitForPdf(join(outDir, `print-${n}.pdf`), 120000))) throw new Error("no PDF written");
}

function documentWithDiagrams(pages) {
  const parts = [];
  for (let n = 1; n <= pages; n++) {
    parts.push(
      `## Section ${n}`,
      `This section explains step ${n} of the process in a few plain sentences, so that the page carries ordinary text as well as its diagram.`,
      "```mermaid\nflowchart LR\n  A[Start " + n + "] --> B{Check}\n  B -->|yes| C[Done]\n  B -->|no| D[Retry]\n  D --> B\n```",
      `- first point of section ${n}\n- second point\n- third point`,
      "\\pagebreak",
    );
  }
  return parts.join("\n\n") + "\n";
}

const home = makeHome();
const outDir = join(home.dir, "printed");
mkdirSync(outDir);
const session = await startSession(home, { PENRILL_TEST_PRINT_DIR: outDir });
try {
  const markdown = documentWithDiagrams(20);
  await seedSession(session, {
    version: 1,
    theme: "light",
    activeIndex: 0,
    tabs: [{ id: "bench", path: null, markdown, savedMarkdown: markdown, mode: "rich" }],
  });
  const drawn = await waitFor(async () => {
    try {
      // Diagrams out of view are drawn as they scroll in (or for paper), so the first one drawn will do.
      return await session.eval(
        `return document.querySelectorAll(".mermaid-block").length >= 20 && !!${drawnDiagramSvg()};`,
      );
    } catch {
      return false;
    }
  }, 180000, 250);
  if (!drawn.value) throw new Error("the diagrams were not drawn");
  await sleep(3000);
  const times = [];
  let pages = 0;
  let printed = 0;
  for (let n = 1; n <= runs; n++) {
    const start = Date.now();
    await printOnce(session, ++printed);
    times.push(Date.now() - start);
    pages = pdfPageCount(join(outDir, `print-${printed}.pdf`));
    await sleep(500);
  }
  times.sort((a, b) => a - b);
  console.log(`Print to file, ${pages} pages with ${20} diagrams, A4, ${runs} prints`);
  console.log(`median ${times[Math.floor(times.length / 2)]} ms, min ${times[0]} ms, max ${times[times.length - 1]} ms`);

  // One short page, so the prints are quick and the page's own memory stays put.
  await session.eval(`document.body.replaceChildren(Object.assign(document.createElement("p"), { textContent: "One page" }));`);
  for (let n = 0; n < 10; n++) await printOnce(session, ++printed, {});
  await sleep(1000);
  const before = hostKiB(session);
  console.log(`Memory of the program, resident: ${before} KiB after 10 prints`);
  // Three hundred prints, not one hundred: the sheet redraw fills cairo's font cache over the
  // first couple of hundred prints, and only growth after that is a leak.
  for (let more = memoryPrints; more <= 3 * memoryPrints; more += memoryPrints) {
    for (let n = 0; n < memoryPrints; n++) await printOnce(session, ++printed, {});
    await sleep(1000);
    const after = hostKiB(session);
    console.log(`  ${after} KiB after ${more} more (${after - before >= 0 ? "+" : ""}${after - before} KiB)`);
  }
} finally {
  await session.close().catch(() => {});
  home.remove();
}
