// Helpers for the printing tests: a page of known pages, the print command
// with the page events it causes, the program's print dialog, and reading the
// printed PDF.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { until, waitFor, xdotool } from "./desktop.mjs";

/** Calls a native command from the page; resolves to {value} or {error}. */
export function invoke(session, command, args) {
  return session.run(`const done = arguments[arguments.length - 1];
    window.__PENRILL_INTERNALS__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((value) => done({ value }), (error) => done({ error }));`);
}

/**
 * Replaces the page with `count` pages, one word "PAGE-<n>" each, and records
 * the print events the page receives from then on ("finished" or "afterprint").
 */
export async function loadPages(session, count = 4) {
  await session.eval(
    `for (const sheet of document.querySelectorAll("style, link[rel=stylesheet]")) sheet.remove();
     const body = document.body;
     body.replaceChildren();
     body.style.cssText = "margin:0;background:#fff;color:#000;font:24px sans-serif";
     document.documentElement.style.cssText = "height:auto";
     for (let n = 1; n <= arguments[0]; n++) {
       const page = document.createElement("div");
       page.textContent = "PAGE-" + n;
       page.style.cssText = "break-after:page;padding:20px";
       body.append(page);
     }
     if (!window.__printEvents) {
       addEventListener("corvel-print-finished", (e) => __printEvents.push("finished:" + JSON.stringify(e.detail)));
       addEventListener("afterprint", (e) => { if (!e.isTrusted) __printEvents.push("afterprint"); });
     }
     window.__printEvents = [];`,
    [count],
  );
}

/** The print events the page has received from this program (the engine's own are left out). */
export function printEvents(session) {
  return session.eval("return window.__printEvents");
}

/** Waits until the page has got its "afterprint" from this program. */
export async function waitForPrintEnd(session, timeoutMs = 30000) {
  const done = await waitFor(async () => (await printEvents(session)).includes("afterprint"), timeoutMs, 100);
  return done.value ? printEvents(session) : null;
}

/** Chooses a value in one of the print dialog's selects as a user would; answers the value it took. */
export function choosePrintOption(session, testId, value) {
  return session.eval(
    `const select = document.querySelector('[data-testid="${testId}"]');
     select.value = arguments[0];
     select.dispatchEvent(new Event("change", { bubbles: true }));
     return select.value;`,
    [value],
  );
}

/**
 * Opens the print dialog with Ctrl+P, waits for its printer list, chooses
 * `printer` (and `paper` when given) and confirms.
 */
export async function printThroughDialog(session, { printer, paper, timeoutMs = 15000 }) {
  xdotool(["key", "--clearmodifiers", "ctrl+p"]);
  await until(session, `document.querySelector('[data-testid="print-dialog"]') && !document.querySelector('[data-testid="print-printer"]').disabled`, timeoutMs);
  assert.equal(await choosePrintOption(session, "print-printer", printer), printer);
  if (paper) assert.equal(await choosePrintOption(session, "print-paper", paper), paper);
  await session.click('[data-testid="print-confirm"]');
}

/** Waits for a PDF to be written whole. */
export async function waitForPdf(path, timeoutMs = 30000) {
  const done = await waitFor(() => existsSync(path) && pdfPageCount(path) > 0, timeoutMs, 100);
  return Boolean(done.value);
}

function pdfinfo(path) {
  try {
    return execFileSync("pdfinfo", [path], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  } catch {
    return "";
  }
}

export function pdfPageCount(path) {
  const match = /^Pages:\s+(\d+)/m.exec(pdfinfo(path));
  return match ? Number(match[1]) : 0;
}

/** The first page's size in points, rounded: [width, height]. */
export function pdfPageSize(path) {
  const match = /^Page size:\s+([\d.]+) x ([\d.]+) pts/m.exec(pdfinfo(path));
  return match ? [Math.round(Number(match[1])), Math.round(Number(match[2]))] : null;
}

/**
 * The words "PAGE-<n>" on each page of the PDF, page by page, in the order
 * they sit on the sheet: row by row from the top, left to right in a row.
 */
export function pageWords(path) {
  return pageBoxes(path).map(({ words }) =>
    words
      .filter((w) => /^PAGE-\d+$/.test(w.text))
      .sort((a, b) => Math.round(a.yMin / 10) - Math.round(b.yMin / 10) || a.xMin - b.xMin)
      .map((w) => w.text),
  );
}

/** Width in points of the word `word` on the first page where it appears. */
export function wordWidth(path, word) {
  const html = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
  const match = new RegExp(`xMin="([\\d.]+)" yMin="[\\d.]+" xMax="([\\d.]+)" yMax="[\\d.]+">${word}<`).exec(html);
  return match ? Number(match[2]) - Number(match[1]) : null;
}

const xmlEntities = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

/** A word as pdftotext's XHTML output writes it, read back. */
function unescapeXml(text) {
  return text.replace(/&(amp|lt|gt|quot|apos);/g, (_, name) => xmlEntities[name]);
}

/** Each page of the PDF with its size in points and its words with their boxes. */
export function pageBoxes(path) {
  const html = execFileSync("pdftotext", ["-bbox", path, "-"], { encoding: "utf8" });
  return html.split("<page ").slice(1).map((chunk) => {
    const [, width, height] = /width="([\d.]+)" height="([\d.]+)"/.exec(chunk);
    const words = [...chunk.matchAll(/xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)].map(
      ([, xMin, yMin, xMax, yMax, text]) => ({ text: unescapeXml(text), xMin: +xMin, yMin: +yMin, xMax: +xMax, yMax: +yMax }),
    );
    return { width: Number(width), height: Number(height), words };
  });
}

/**
 * The page number printed on each page ("n / N") when it is the page's last
 * line, bottom right inside a margin of `marginPt` points; null for a page
 * without one.
 */
export function pageNumbers(path, marginPt) {
  return pageBoxes(path).map(({ width, height, words }) => {
    const stamp = words.filter((w) => w.yMin > height - marginPt);
    if (stamp.length === 0) return null;
    const inside = stamp.every((w) => w.xMin > width / 2 && w.xMax <= width - marginPt + 1 && w.yMax <= height);
    return inside ? stamp.map((w) => w.text).join(" ") : `outside the bottom-right margin: ${JSON.stringify(stamp)}`;
  });
}
