// A long document in the formatted view: what lies far below is left undrawn at
// open, yet keys, find and printing reach all of it, and the untouched text
// saves back byte for byte.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, seedSession, sleep, startSession, until, waitFor, xdotool } from "./lib/desktop.mjs";
import { printThroughDialog, waitForPdf } from "./lib/printing.mjs";

const sections = 120;
const section = (n) =>
  [
    `## Part ${n}`,
    `Notes for part ${n} run over a line or two of plain text, with **strong** words, \`code ${n}\` and $y_{${n}}$.`,
    `- first point of part ${n}\n- second point of part ${n}`,
    `| Key | Value |\n| --- | ----- |\n| k${n} | ${n} |`,
    // No blank line before the fence: the caret goes from this paragraph straight into the code.
    `Before the code of part ${n}.\n` + "```js\n" + `const part${n} = ${n};\nconsole.log(part${n});` + "\n```",
  ].join("\n\n");
const original = Array.from({ length: sections }, (_, i) => section(i + 1)).join("\n\n") + "\n\nThe last words of the notes.\n";

async function openLong(home, env = {}) {
  const path = join(home.dir, "long.md");
  writeFileSync(path, original);
  const session = await startSession(home, env);
  await seedSession(session, { version: 1, theme: "light", activeIndex: 0, tabs: [{ id: "long", path, markdown: "", savedMarkdown: "", mode: "rich" }] });
  await until(session, `document.activeElement?.classList.contains("ProseMirror") && document.querySelectorAll(".ProseMirror > p").length > ${sections}`, 60000);
  const win = await editorWindow();
  xdotool(["windowfocus", "--sync", win]);
  await sleep(500);
  return { session, path };
}

test("in a long document a key into a code block far below that is not built yet edits that code, and find reaches text never shown", async () => {
  const home = makeHome();
  const { session, path } = await openLong(home);
  try {
    // The caret at the end of the paragraph before the last code block, which is not built yet.
    const before = `Before the code of part ${sections}.`;
    const placed = await session.eval(
      `const target = [...document.querySelectorAll(".ProseMirror > p")].find((p) => p.textContent === arguments[0]);
       const code = target.nextElementSibling;
       const built = code.querySelector(".cm-editor") !== null;
       document.querySelector(".ProseMirror").focus();
       const range = document.createRange();
       range.selectNodeContents(target);
       range.collapse(false);
       getSelection().removeAllRanges();
       getSelection().addRange(range);
       return built;`,
      [before],
    );
    assert.equal(placed, false, "the code block below is still a plain rendering");
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "Down"]);
    await sleep(300);
    xdotool(["type", "--delay", "30", "X"]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);

    await waitFor(() => readFileSync(path, "utf8") !== original, 10000, 100);
    const saved = readFileSync(path, "utf8");
    const at = saved.indexOf("X");
    assert.notEqual(at, -1, "the key reached the document");
    assert.equal(saved.slice(0, at) + saved.slice(at + 1), original, "one character added, every other byte kept");
    const codeStart = original.lastIndexOf("```js\n") + "```js\n".length;
    const codeEnd = original.lastIndexOf("\n```");
    assert.ok(at >= codeStart && at <= codeEnd, `typed inside the last code block: ${JSON.stringify(saved.slice(at - 30, at + 30))}`);
    // The middle of the document was never in view.
    assert.equal(await session.eval(`getSelection().removeAllRanges(); return window.find("second point of part ${sections / 2}");`), true, "find reaches it");
  } finally {
    await session.close();
    home.remove();
  }
});

test("in a long document keys typed after Ctrl+End and Ctrl+Home land at the end and the start", async () => {
  const home = makeHome();
  const { session, path } = await openLong(home);
  try {
    for (const [jump, letter] of [["ctrl+End", "Y"], ["ctrl+Home", "Z"]]) {
      xdotool(["key", "--clearmodifiers", jump]);
      await sleep(300);
      xdotool(["type", "--delay", "30", letter]);
      await sleep(300);
    }
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);
    await waitFor(() => readFileSync(path, "utf8") !== original, 10000, 100);
    // The document starts with a heading: the key goes into its text.
    assert.equal(readFileSync(path, "utf8"), original.replace(/^## /, "## Z").replace(/notes\.\n$/, "notes.Y\n"));
  } finally {
    await session.close();
    home.remove();
  }
});

test("printing a long document puts every block on paper, the far ones and the code included", async () => {
  const home = makeHome();
  const outDir = join(home.dir, "printed");
  mkdirSync(outDir);
  const { session } = await openLong(home, { PENRILL_TEST_PRINT_DIR: outDir });
  try {
    await printThroughDialog(session, { printer: "Print to File", timeoutMs: 60000 });
    const pdf = join(outDir, "print-1.pdf");
    assert.ok(await waitForPdf(pdf, 120000), "the PDF is written");
    const printed = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" }).replace(/\s+/g, " ");
    for (const n of [1, sections / 2, sections]) {
      for (const line of [`Notes for part ${n} run over`, `second point of part ${n}`, `k${n}`, `const part${n} = ${n};`, `console.log(part${n});`]) {
        assert.ok(printed.includes(line), `${line} is printed`);
      }
    }
    assert.ok(printed.includes("The last words of the notes."));
    // Formulas are drawn on paper, not left as their TeX.
    assert.doesNotMatch(printed, /y_\{/);
  } finally {
    await session.close();
    home.remove();
  }
});

test("a document long enough to be parsed over workers opens whole, with references across it, and saves back byte for byte", async () => {
  const home = makeHome();
  const path = join(home.dir, "longer.md");
  const parts = 1000;
  // A reference at the start whose definition is at the end, and a footnote called at the end defined at the start.
  const longer =
    "See [the far site] first.\n\n[^early]: A note written first.\n\n" +
    Array.from({ length: parts }, (_, i) => section(i + 1)).join("\n\n") +
    "\n\nThe last words[^early].\n\n[The Far Site]: https://example.com/far\n";
  assert.ok(longer.length > 250 * 1000, "longer than a split parse starts at");
  writeFileSync(path, longer);
  const session = await startSession(home);
  try {
    await seedSession(session, { version: 1, theme: "light", activeIndex: 0, tabs: [{ id: "longer", path, markdown: "", savedMarkdown: "", mode: "rich" }] });
    await until(session, `document.activeElement?.classList.contains("ProseMirror") && document.querySelectorAll(".ProseMirror > p").length > ${parts}`, 120000);
    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(500);
    // Workers made from here on are counted; to the source view and back opens the formatted view again.
    await session.eval(`const Made = Worker;
       window.__workersMade = 0;
       window.Worker = class extends Made { constructor(...args) { super(...args); window.__workersMade++; } };`);
    xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
    await until(session, `document.querySelector(".ProseMirror") === null`, 60000);
    xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
    await until(session, `document.activeElement?.classList.contains("ProseMirror") && document.querySelectorAll(".ProseMirror > p").length > ${parts}`, 120000);
    assert.ok((await session.eval(`return window.__workersMade;`)) >= 2, "the parse went to workers");
    assert.equal(await session.eval(`return document.querySelector(".ProseMirror > p a")?.textContent ?? null;`), "the far site");
    assert.match(await session.eval(`return [...document.querySelectorAll(".ProseMirror > p")].find((p) => p.textContent.startsWith("The last words"))?.innerHTML ?? "";`), /footnote|sup/i);
    xdotool(["key", "--clearmodifiers", "ctrl+End"]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+Home"]);
    await sleep(300);
    xdotool(["type", "--delay", "30", "Z"]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);
    await waitFor(() => readFileSync(path, "utf8") !== longer, 20000, 100);
    assert.equal(readFileSync(path, "utf8"), "Z" + longer);
  } finally {
    await session.close();
    home.remove();
  }
});
