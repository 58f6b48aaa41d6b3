// The user's place in a long document survives what shows the document anew: a
// switch to another tab and back, to the source view and back, a theme change and
// a new page width. Keys typed before and after land side by side in the saved
// file, and the caret's text is in view when the document comes back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, seedSession, sleep, startSession, until, waitFor, xdotool } from "./lib/desktop.mjs";

const sections = 120;
const section = (n) =>
  [
    `## Part ${n}`,
    `Notes for part ${n} run over a line or two of plain text, with **strong** words, \`code ${n}\` and a [link](https://example.com/${n}).`,
    `- first point of part ${n}\n- second point of part ${n}`,
    `| Key | Value |\n| --- | ----- |\n| k${n} | ${n} |`,
  ].join("\n\n");
const original = Array.from({ length: sections }, (_, i) => section(i + 1)).join("\n\n") + "\n";
const other = "Other text in the second tab.\n";
// The caret goes after "run ov" of the middle section's notes.
const middle = sections / 2;
const caretAt = original.indexOf(`Notes for part ${middle} run ov`) + `Notes for part ${middle} run ov`.length;

const shownEditor = `document.querySelector(".editor-frame:not([hidden]) .ProseMirror")`;

/** Where the caret stands: its text just before it and whether its line is inside the stage's view. */
const caretState = `
  const stage = document.querySelector(".stage");
  const box = stage.getBoundingClientRect();
  const area = document.querySelector("[data-testid=source-editor]");
  if (area && document.activeElement === area) {
    const head = area.selectionEnd;
    const style = getComputedStyle(area);
    const line = area.value.slice(0, head).split("\\n").length - 1;
    // Lines have equal heights (wrapping is off), as laid out.
    const lineHeight = (area.scrollHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) / area.value.split("\\n").length;
    const y = area.getBoundingClientRect().top + parseFloat(style.paddingTop) + line * lineHeight - area.scrollTop;
    return { before: area.value.slice(head - 10, head), inView: y >= box.top && y < box.bottom && y >= area.getBoundingClientRect().top };
  }
  const selection = getSelection();
  if (!selection.rangeCount || !${shownEditor}?.contains(selection.focusNode)) return null;
  const range = document.createRange();
  range.setStart(selection.focusNode, selection.focusOffset);
  const rect = range.getClientRects()[0] ?? range.getBoundingClientRect();
  const text = selection.focusNode.textContent.slice(0, selection.focusOffset);
  return { before: text.slice(-10), inView: rect.top >= box.top && rect.bottom <= box.bottom, top: rect.top - box.top };`;

async function openTabs(home, { mode = "rich" } = {}) {
  const path = join(home.dir, "long.md");
  const otherPath = join(home.dir, "other.md");
  writeFileSync(path, original);
  writeFileSync(otherPath, other);
  const session = await startSession(home);
  await seedSession(session, {
    version: 1,
    theme: "light",
    activeIndex: 0,
    tabs: [
      { id: "long", path, markdown: "", savedMarkdown: "", mode },
      { id: "other", path: otherPath, markdown: "", savedMarkdown: "", mode: "rich" },
    ],
  });
  if (mode === "rich") await until(session, `document.activeElement === ${shownEditor} && ${shownEditor}.querySelectorAll(":scope > p").length >= ${sections}`, 60000);
  else await until(session, `document.activeElement?.dataset.testid === "source-editor"`, 60000);
  const win = await editorWindow();
  xdotool(["windowfocus", "--sync", win]);
  await sleep(300);
  return { session, path };
}

/** Puts the caret after "run ov" in the middle section, in whichever view shows, with that text in the middle of the view. */
async function placeCaret(session) {
  await session.eval(
    `const marker = arguments[0];
     const area = document.querySelector("[data-testid=source-editor]");
     if (area) {
       const at = area.value.indexOf(marker) + marker.length;
       area.focus();
       area.setSelectionRange(at, at);
       const line = area.value.slice(0, at).split("\\n").length - 1;
       area.scrollTop = (line / area.value.split("\\n").length) * area.scrollHeight - area.clientHeight / 2;
       return;
     }
     const editor = ${shownEditor};
     const paragraph = [...editor.querySelectorAll(":scope > p")].find((p) => p.textContent.startsWith(marker));
     const walker = document.createTreeWalker(paragraph, NodeFilter.SHOW_TEXT);
     const text = walker.nextNode();
     editor.focus();
     const range = document.createRange();
     range.setStart(text, marker.length);
     getSelection().removeAllRanges();
     getSelection().addRange(range);
     paragraph.scrollIntoView({ block: "center" });`,
    [`Notes for part ${middle} run ov`],
  );
  await sleep(300);
}

/** Types `letter` and waits until the view shows `shown`. */
async function typeAndWait(session, letter, shown, view) {
  xdotool(["type", "--delay", "30", letter]);
  const shows = view === "source"
    ? `document.querySelector("[data-testid=source-editor]").value.includes("${shown}")`
    : `${shownEditor}.textContent.includes("${shown}")`;
  await until(session, shows, 15000);
}

// [what, the view the document starts in, the round trip, the view it ends in]
const roundTrips = [
  [
    "another tab and back",
    "rich",
    async (session) => {
      xdotool(["key", "--clearmodifiers", "ctrl+Tab"]);
      await until(session, `${shownEditor}?.textContent.includes("Other text") && document.activeElement === ${shownEditor}`);
      // Two tabs: the next one after the other is this one again.
      xdotool(["key", "--clearmodifiers", "ctrl+Tab"]);
      await until(session, `${shownEditor}?.textContent.includes("Notes for part 1 ") && document.activeElement === ${shownEditor}`);
    },
    "rich",
  ],
  [
    "the source view and back",
    "rich",
    async (session) => {
      xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
      await until(session, `document.activeElement?.dataset.testid === "source-editor"`);
      // The source view opens with the caret after the typed letter too.
      const inSource = await session.eval(`const area = document.activeElement; return area.value.slice(area.selectionEnd - 3, area.selectionEnd);`);
      assert.equal(inSource, "ovQ", "the source view's caret stands after the typed letter");
      xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
      await until(session, `document.activeElement === ${shownEditor} && ${shownEditor}.querySelectorAll(":scope > p").length >= ${sections}`, 60000);
    },
    "rich",
  ],
  [
    "the formatted view and back, from the source view",
    "source",
    async (session) => {
      xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
      await until(session, `document.activeElement === ${shownEditor} && ${shownEditor}.querySelectorAll(":scope > p").length >= ${sections}`, 60000);
      const inFormatted = await session.eval(`return (${`(() => {${caretState}})()`})?.before ?? null;`);
      assert.match(inFormatted ?? "", /ovQ$/, "the formatted view's caret stands after the typed letter");
      xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
      await until(session, `document.activeElement?.dataset.testid === "source-editor"`);
    },
    "source",
  ],
  [
    "a theme change",
    "rich",
    async (session) => {
      await session.eval(`${shownEditor}.dataset.before = "yes";`);
      xdotool(["key", "--clearmodifiers", "ctrl+shift+d"]);
      await until(session, `document.documentElement.dataset.theme === "dark" && ${shownEditor} && !${shownEditor}.dataset.before && document.activeElement === ${shownEditor}`, 60000);
    },
    "rich",
  ],
];

for (const [what, view, roundTrip, endView] of roundTrips) {
  test(`after ${what} the caret is on the same text and in view, and keys typed before and after land together`, async () => {
    const home = makeHome();
    const { session, path } = await openTabs(home, { mode: view });
    try {
      await placeCaret(session);
      await typeAndWait(session, "Q", "ovQer", view);
      await roundTrip(session);
      await sleep(300);
      const back = await session.eval(caretState);
      assert.ok(back, "the caret is in the document");
      assert.match(back.before, /ovQ$/, "the caret stands after the letter typed before");
      assert.ok(back.inView, `the caret's line is in view: ${JSON.stringify(back)}`);
      await typeAndWait(session, "Z", "ovQZer", endView);
      xdotool(["key", "--clearmodifiers", "ctrl+s"]);
      await waitFor(() => readFileSync(path, "utf8") !== original, 15000, 100);
      assert.equal(readFileSync(path, "utf8"), original.slice(0, caretAt) + "QZ" + original.slice(caretAt));
    } finally {
      await session.close();
      home.remove();
    }
  });
}

test("a new page width keeps the caret's line where it stood while the text re-wraps", async () => {
  const home = makeHome();
  const { session } = await openTabs(home);
  try {
    await placeCaret(session);
    const before = await session.eval(caretState);
    assert.ok(before?.inView, "the caret starts in view");
    for (const width of ["68", "184", "120"]) {
      // The slider as a drag would move it: its value, then its input event.
      await session.eval(
        `const slider = document.querySelector("[data-testid=width-slider]");
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(slider, arguments[0]);
         slider.dispatchEvent(new Event("input", { bubbles: true }));`,
        [width],
      );
      await until(session, `document.querySelector("[data-testid=width-slider]").value === "${width}"`);
      await sleep(200);
      const after = await session.eval(caretState);
      assert.ok(after?.inView, `at width ${width} the caret is in view: ${JSON.stringify(after)}`);
      assert.ok(Math.abs(after.top - before.top) < 40, `at width ${width} the caret's line stays put: ${before.top} then ${after.top}`);
    }
  } finally {
    await session.close();
    home.remove();
  }
});
