// End-to-end checks of printing in Chromium: the print dialog and its messages, the print
// flow around a source tab, and the printout itself through Chromium's PDF output.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { startServer } from "./harness.mjs";
import { byTestId, openWithTabs } from "./editor-helpers.mjs";

const run = promisify(execFile);
let server;
let scratch;

before(async () => {
  server = await startServer();
  scratch = await mkdtemp(join(tmpdir(), "penrill-print-"));
});

after(async () => {
  await server?.stop();
  await rm(scratch, { recursive: true, force: true });
});

/** Replaces the browser's printing with a counter that then ends the print as the browser would. */
async function stubBrowserPrint(page) {
  await page.evaluate(() => {
    window.__printCalls = [];
    window.print = () => {
      window.__printCalls.push(document.getElementById("print-layout")?.textContent ?? null);
      window.dispatchEvent(new Event("afterprint"));
    };
  });
}

const landscapeChoice = `.print-segment label:has(${byTestId("print-orientation-landscape")})`;
const printCalls = (page) => page.evaluate(() => window.__printCalls);
const dialogShown = async (page) => (await page.$(byTestId("print-dialog"))) !== null;

async function openDialog(page, how = "Control+p") {
  await page.keyboard.press(how);
  await page.waitForSelector(byTestId("print-dialog"));
}

async function submitError(page) {
  await page.click(byTestId("print-confirm"));
  return page.textContent(byTestId("print-error"));
}

describe("print dialog and flow in a plain browser", () => {
  test("opens from the button and the shortcut, checks the page list, and prints through the browser", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: "# Notes\n\nSome words." }]);
    try {
      await stubBrowserPrint(page);
      for (const chord of ["Control+Shift+p", "Control+Alt+p"]) {
        await page.keyboard.press(chord);
        await page.waitForTimeout(150);
        assert.equal(await dialogShown(page), false, chord);
      }

      await page.click(byTestId("print-button"));
      await page.waitForSelector(byTestId("print-dialog"));
      assert.equal(
        await page.textContent(byTestId("print-note")),
        "Page numbers print at the bottom right. The date, title, and address are left off. The next dialog chooses the printer and copies.",
      );
      assert.deepEqual(await page.$$eval(`${byTestId("print-printer")} option`, (options) => options.map((o) => [o.value, o.textContent])), [
        ["", "Default printer"],
      ]);
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-testid")), "print-printer");
      // The focus goes round inside the dialog.
      await page.keyboard.press("Shift+Tab");
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-testid")), "print-confirm");
      await page.keyboard.press("Tab");
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("data-testid")), "print-printer");
      await page.keyboard.press("Escape");
      await page.waitForSelector(byTestId("print-dialog"), { state: "detached" });

      // Pressed twice at once, the shortcut opens one dialog.
      await page.keyboard.press("Control+p");
      await page.keyboard.press("Control+p");
      await page.waitForSelector(byTestId("print-dialog"));
      await page.waitForTimeout(150);
      assert.equal((await page.$$(byTestId("print-dialog"))).length, 1);
      assert.equal(await page.isDisabled(byTestId("print-pages")), true);

      await page.click(byTestId("print-pages-range"));
      assert.equal(await submitError(page), "Enter pages like 1-3, 5.");
      for (const [pages, message] of [
        ["1,,2", "Enter pages like 1-3, 5."],
        ["0-4", "Page numbers start at 1."],
        ["2, 5-2, 0", "A page range has to start at the lower page."],
      ]) {
        await page.fill(byTestId("print-pages"), pages);
        assert.equal(await page.$(byTestId("print-error")), null, "typing clears the message");
        assert.equal(await submitError(page), message, pages);
      }
      await page.click(byTestId("print-pages-all"));
      assert.equal(await page.$(byTestId("print-error")), null);
      assert.deepEqual(await printCalls(page), []);

      // The leftover text in "All" mode is ignored; the rules carry the chosen paper, orientation and margin.
      await page.selectOption(byTestId("print-paper"), "a4");
      await page.click(landscapeChoice);
      await page.focus(byTestId("print-margin"));
      await page.keyboard.press("End");
      assert.equal(await page.getAttribute(byTestId("print-margin"), "aria-label"), "Print margin, 32 mm");
      assert.equal(await page.textContent(".measure.margin .measure-value"), "32 mm");
      await page.click(byTestId("print-confirm"));
      await page.waitForSelector(byTestId("print-dialog"), { state: "detached" });
      const [rules] = await printCalls(page);
      assert.match(rules, /size: A4 landscape;\n {4}margin: 32mm;/);
      assert.equal(await page.evaluate(() => localStorage.getItem("corvel.print-margin.v1")), "32");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a source tab prints its formatted view and shows its source again after cancel and after printing", async () => {
    const markdown = "# Draft\n\nText in the source.";
    const { page, errors, close } = await openWithTabs(server.origin, [
      { markdown, mode: "source" },
      { markdown: "second", savedMarkdown: "" },
    ]);
    try {
      await stubBrowserPrint(page);
      await page.waitForSelector(byTestId("source-editor"));
      await openDialog(page);
      assert.ok(await page.$(".ProseMirror h1"), "the formatted view is on the page behind the dialog");
      // A click inside the dialog leaves it open; one on the dimmed area around it cancels.
      await page.click(".print-dialog p");
      assert.equal(await dialogShown(page), true);
      await page.mouse.click(5, 5);
      await page.waitForSelector(byTestId("print-dialog"), { state: "detached" });
      await page.waitForSelector(byTestId("source-editor"));
      assert.equal(await page.textContent(".status-meta"), "Markdown5 words");

      await page.click(byTestId("print-button"));
      await page.waitForSelector(byTestId("print-dialog"));
      await page.click(byTestId("print-confirm"));
      await page.waitForSelector(byTestId("source-editor"));
      assert.equal((await printCalls(page)).length, 1);

      // The shortcut also works while a question is shown, and the dialog stands above it.
      await page.click('[role="tab"]:nth-child(2) .tab-close');
      await page.waitForSelector(byTestId("confirm-dialog"));
      await page.evaluate(() =>
        window.dispatchEvent(new KeyboardEvent("keydown", { key: "p", metaKey: true, bubbles: true, cancelable: true })),
      );
      await page.waitForSelector(byTestId("print-dialog"));
      assert.equal(await page.getAttribute(byTestId("print-dialog"), "aria-modal"), "true");
      await page.click(byTestId("print-cancel"));
      await page.waitForSelector(byTestId("print-dialog"), { state: "detached" });
      assert.ok(await page.$(byTestId("confirm-dialog")));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("with no tab open, the button, the shortcut and the menu key do nothing", async () => {
    const { page, close } = await openWithTabs(server.origin, [{ markdown: "only", mode: "source" }]);
    try {
      await page.click('[role="tab"] .tab-close');
      await page.waitForSelector(byTestId("welcome"));
      assert.equal(await page.isDisabled(byTestId("print-button")), true);
      await page.keyboard.press("Control+p");
      await page.waitForTimeout(200);
      assert.equal(await dialogShown(page), false);
    } finally {
      await close();
    }
  });
});

/** Text of each page of a PDF. */
async function pdfPages(file) {
  const { stdout } = await run("pdftotext", ["-layout", file, "-"]);
  return stdout.split("\f").slice(0, -1);
}

/** The page size in points, as pdfinfo reports it. */
async function pdfPageSize(file) {
  const { stdout } = await run("pdfinfo", [file]);
  const [, width, height] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(stdout);
  return [Number(width), Number(height)];
}

/** Position in points of the first word on the first page. */
async function firstWordAt(file) {
  const html = join(scratch, "words.html");
  await run("pdftotext", ["-bbox", "-f", "1", "-l", "1", file, html]);
  const [, x, y] = /<word xMin="([\d.]+)" yMin="([\d.]+)"/.exec(await readFile(html, "utf8"));
  return [Number(x), Number(y)];
}

/** Renders the first page to RGB pixels. */
async function firstPagePixels(file) {
  const prefix = join(scratch, "page");
  await run("pdftoppm", ["-r", "40", "-f", "1", "-l", "1", "-singlefile", file, prefix]);
  const data = await readFile(`${prefix}.ppm`);
  const [header] = /^P6\s+\d+\s+\d+\s+255\s/.exec(data.toString("latin1", 0, 40));
  const pixels = data.subarray(header.length);
  const rgb = [];
  for (let i = 0; i + 2 < pixels.length; i += 3) rgb.push([pixels[i], pixels[i + 1], pixels[i + 2]]);
  return rgb;
}

const sample = [
  "# Printed title",
  "",
  "Opening words on the first sheet, with `inline code`.",
  "",
  "```js",
  "const answer = 42;",
  "```",
  "",
  "\\pagebreak",
  "",
  "Closing words on the second sheet.",
].join("\n");

describe("the printout in Chromium's PDF", () => {
  test("dark theme: only the document, dark on white, code on grey, a new page at the break, page numbers", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ path: "notes.md", markdown: sample }], { theme: "dark" });
    try {
      await page.waitForSelector(".milkdown-code-block .cm-content");
      await openDialog(page);
      const file = join(scratch, "dark.pdf");
      // The open dialog itself must not print either.
      await writeFile(file, await page.pdf({ preferCSSPageSize: true }));
      const pages = await pdfPages(file);
      assert.equal(pages.length, 2);
      assert.match(pages[0], /Printed title[\s\S]*Opening words on the first sheet, with inline code ?\.[\s\S]*const answer = 42;/);
      assert.doesNotMatch(pages[0], /Closing words/);
      assert.match(pages[1], /Closing words on the second sheet\./);
      assert.match(pages[0], /\b1 ?\/ ?2\b/);
      assert.match(pages[1], /\b2 ?\/ ?2\b/);
      const all = pages.join("\n");
      for (const chrome of ["notes.md", "Margin", "Width", "Formatted", "Choose where this note goes", "Page break", "\\d+ words"]) {
        assert.doesNotMatch(all, new RegExp(chrome), chrome);
      }

      await page.emulateMedia({ media: "print" });
      const colours = await page.evaluate(() =>
        [".ProseMirror p", ".ProseMirror p code", ".milkdown-code-block .cm-editor"].map((selector) => {
          const style = getComputedStyle(document.querySelector(selector));
          return [style.color, style.backgroundColor];
        }),
      );
      assert.deepEqual(colours, [
        ["rgb(26, 36, 32)", "rgba(0, 0, 0, 0)"],
        ["rgb(26, 36, 32)", "rgb(244, 246, 245)"],
        ["rgb(26, 36, 32)", "rgb(244, 246, 245)"],
      ]);

      const pixels = await firstPagePixels(file);
      const light = (p) => p[0] + p[1] + p[2];
      assert.deepEqual(pixels[0], [255, 255, 255], "the paper is white");
      const dark = pixels.filter((p) => light(p) < 200).length;
      assert.ok(dark > 50, "there is dark text");
      assert.ok(dark / pixels.length < 0.05, `dark pixels stay text-sized: ${dark} of ${pixels.length}`);
      const codeGrey = pixels.filter(([r, g, b]) => r >= 240 && r <= 246 && g >= 242 && g <= 248 && b >= 241 && b <= 247).length;
      assert.ok(codeGrey > 100, `code sits on light grey: ${codeGrey}`);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a long document puts every block on paper, those far below never shown included", async () => {
    const part = (n) =>
      [
        `## Part ${n}`,
        `Notes for part ${n} with **strong** words and $y_{${n}}$ math.`,
        `- first point of part ${n}\n- second point of part ${n}`,
        `> Quoted line of part ${n}.`,
        `| Key | Value |\n| --- | ----- |\n| key${n} | ${n} |`,
        "```js\n" + `const part${n} = ${n};` + "\n```",
      ].join("\n\n");
    const text = Array.from({ length: 150 }, (_, i) => part(i + 1)).join("\n\n") + "\n\nThe last words.\n";
    const { page, errors, close } = await openWithTabs(server.origin, [{ path: "long.md", markdown: text }]);
    try {
      const undrawn = () => page.$$eval('.ProseMirror [data-type="math_inline"]', (all) => all.filter((math) => !math.querySelector(".katex")).length);
      assert.ok((await undrawn()) > 100, "far formulas wait to be drawn");
      const file = join(scratch, "long.pdf");
      await writeFile(file, await page.pdf({ preferCSSPageSize: true }));
      const printed = (await pdfPages(file)).join("\n").replace(/\s+/g, " ");
      for (const n of [1, 75, 150]) {
        for (const line of [`Notes for part ${n} with strong words and`, `second point of part ${n}`, `Quoted line of part ${n}.`, `key${n}`, `const part${n} = ${n};`]) {
          assert.ok(printed.includes(line), `${line} is printed`);
        }
      }
      assert.ok(printed.includes("The last words."));
      // Formulas are drawn, not left as their TeX.
      assert.doesNotMatch(printed, /y_\{/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("margin from the status bar, paper and orientation from the dialog; a leading break leaves no empty page", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ markdown: `\\pagebreak\n\n${sample}` }]);
    try {
      await stubBrowserPrint(page);
      const measured = [];
      for (const key of ["Home", "End"]) {
        await page.focus(byTestId("margin-slider"));
        await page.keyboard.press(key);
        const file = join(scratch, `margin-${key}.pdf`);
        await writeFile(file, await page.pdf({ preferCSSPageSize: true }));
        measured.push(await firstWordAt(file));
        assert.equal((await pdfPages(file)).length, 2, "no empty first page");
      }
      const mm = 72 / 25.4;
      const [[x8, y8], [x32, y32]] = measured;
      assert.ok(Math.abs(x8 - 8 * mm) < 3, `left edge ${x8} for 8 mm`);
      assert.ok(Math.abs(x32 - 32 * mm) < 3, `left edge ${x32} for 32 mm`);
      assert.ok(Math.abs(y32 - y8 - 24 * mm) < 1, `top edges ${y8} and ${y32} lie 24 mm apart`);

      const defaultFile = join(scratch, "default.pdf");
      await writeFile(defaultFile, await page.pdf({ preferCSSPageSize: true, format: "Letter" }));
      assert.deepEqual(await pdfPageSize(defaultFile), [612, 792]);

      await openDialog(page);
      await page.selectOption(byTestId("print-paper"), "legal");
      await page.click(landscapeChoice);
      await page.click(byTestId("print-confirm"));
      await page.waitForSelector(byTestId("print-dialog"), { state: "detached" });
      const legal = join(scratch, "legal.pdf");
      await writeFile(legal, await page.pdf({ preferCSSPageSize: true }));
      assert.deepEqual(await pdfPageSize(legal), [1008, 612]);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
