// Printing the page from the real window: the shortcut opens the program's
// dialog, the job goes through the native print command to "Print to File",
// and the PDF of a dark-theme document with a diagram is dark text on white.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { makeHome, startSession, seedSession, waitFor, xdotool, sleep } from "./lib/desktop.mjs";
import { waitForPdf, pdfPageSize } from "./lib/printing.mjs";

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

/** Polls a page expression until it is truthy; the page may be reloading meanwhile. */
async function until(session, expression, timeoutMs = 15000) {
  const found = await waitFor(async () => {
    try {
      return await session.eval(`return ${expression};`);
    } catch {
      return null;
    }
  }, timeoutMs, 100);
  assert.ok(found.value, `waited for ${expression}`);
  return found.value;
}

/** Chooses a value in one of the dialog's selects as a user would. */
function choose(session, testId, value) {
  return session.eval(
    `const select = document.querySelector('[data-testid="${testId}"]');
     select.value = arguments[0];
     select.dispatchEvent(new Event("change", { bubbles: true }));
     return select.value;`,
    [value],
  );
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

/** A session whose one tab shows `markdown` as source in the dark theme, and its window. */
async function sourceTabSession(home, env) {
  const session = await startSession(home, env);
  await seedSession(session, {
    version: 1,
    theme: "dark",
    activeIndex: 0,
    tabs: [{ id: "plan", path: null, markdown, savedMarkdown: markdown, mode: "source" }],
  });
  await until(session, `document.querySelector('[data-testid="source-editor"]') && document.documentElement.dataset.theme === "dark"`);
  // This session's window, by the title the page gave it (an earlier test's window may still be going away).
  const found = await waitFor(() => xdotool(["search", "--onlyvisible", "--name", "^Quarterly plan"]).split("\n").filter(Boolean)[0], 10000, 100);
  assert.ok(found.value, "the editor window");
  xdotool(["windowfocus", "--sync", found.value]);
  // A click in the text gives the page the keyboard.
  xdotool(["mousemove", "--window", found.value, "400", "300", "click", "1"]);
  await sleep(500);
  return { session, win: found.value };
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
    await until(session, `document.querySelector(".ProseMirror .mermaid-figure svg")`);

    assert.equal(await choose(session, "print-printer", "Print to File"), "Print to File");
    assert.equal(await choose(session, "print-paper", "a4"), "a4");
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

    const words = execFileSync("pdftotext", ["-bbox", "-f", "1", "-l", "1", pdf, "-"], { encoding: "utf8" });
    const [, left, top] = /<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Quarterly</.exec(words);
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
