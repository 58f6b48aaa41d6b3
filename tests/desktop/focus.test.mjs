// Focus and caret in the real window: after a question or the print dialog
// closes, typed keys land where the caret stood; the formatted view draws one
// caret, in the accent colour, that can blink.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { editorWindow, makeHome, openFileTab, screenshot, sleep, startSession, until, waitFor, xdotool } from "./lib/desktop.mjs";

const original = "# Notes\n\nThe river is low today.\n";
const caretOffset = "The river".length;

/** Puts the caret into the shown editor after "The river", by page script: no input event, so no blink starts. */
const placeCaretScript = {
  rich: `const editor = document.querySelector(".ProseMirror");
    const text = [...editor.querySelectorAll("p")].find((p) => p.textContent.startsWith("The river")).firstChild;
    editor.focus();
    getSelection().collapse(text, ${caretOffset});
    return true;`,
  source: `const area = document.querySelector("textarea.source-editor");
    area.focus();
    const at = area.value.indexOf("The river") + ${caretOffset};
    area.setSelectionRange(at, at);
    return true;`,
};

const focusedEditor = {
  rich: `document.activeElement?.classList.contains("ProseMirror")`,
  source: `document.activeElement?.matches("textarea.source-editor")`,
};

async function openNotes(mode) {
  const home = makeHome();
  const path = join(home.dir, "notes.md");
  writeFileSync(path, original);
  const session = await startSession(home);
  await openFileTab(session, path, { id: "notes", mode });
  await until(session, mode === "rich" ? `[...document.querySelectorAll(".ProseMirror p")].some((p) => p.textContent === "The river is low today.")` : `document.querySelector("textarea.source-editor")?.value.includes("The river")`);
  const win = await editorWindow();
  xdotool(["windowfocus", "--sync", win]);
  // The pointer stays off the text, where it would show the editor's hover handles.
  xdotool(["mousemove", "0", "0"]);
  await sleep(300);
  await session.eval(placeCaretScript[mode]);
  await until(session, focusedEditor[mode]);
  return {
    home,
    path,
    session,
    async close() {
      await session.close();
      home.remove();
    },
  };
}

async function typeText(text) {
  xdotool(["type", "--delay", "40", text]);
  await sleep(300);
}

/** Closes a modal the way the user does, and waits until it is gone and the editor has the focus. */
async function endModal(session, mode, selector, key) {
  await until(session, `document.querySelector('${selector}') !== null`);
  await sleep(200);
  xdotool(["key", "--clearmodifiers", key]);
  await until(session, `document.querySelector('${selector}') === null`);
  await until(session, focusedEditor[mode]);
}

for (const mode of ["rich", "source"]) {
  test(`in the ${mode === "rich" ? "formatted" : "source"} view, keys typed after a question or the print dialog closes land at the caret`, async () => {
    const notes = await openNotes(mode);
    const { session } = notes;
    try {
      await typeText("A");
      await until(session, `document.querySelector('[role="tab"] .tab-dirty') !== null`);
      // The close question, left with Escape and with Return on "Keep editing".
      xdotool(["key", "--clearmodifiers", "ctrl+w"]);
      await endModal(session, mode, '[data-testid="confirm-dialog"]', "Escape");
      await typeText("B");
      xdotool(["key", "--clearmodifiers", "ctrl+w"]);
      await until(session, `document.activeElement?.textContent === "Keep editing"`);
      await endModal(session, mode, '[data-testid="confirm-dialog"]', "Return");
      await typeText("C");
      // The print dialog, cancelled with Escape (a source tab shows its formatted view meanwhile).
      xdotool(["key", "--clearmodifiers", "ctrl+p"]);
      await endModal(session, mode, '[data-testid="print-dialog"]', "Escape");
      await typeText("D");

      xdotool(["key", "--clearmodifiers", "ctrl+s"]);
      const expected = original.replace("The river", "The riverABCD");
      await waitFor(() => readFileSync(notes.path, "utf8") === expected, 10000, 100);
      assert.equal(readFileSync(notes.path, "utf8"), expected);
    } finally {
      await notes.close();
    }
  });
}

/** The number of pixels that differ between two screenshots within `area` ("WxH+X+Y"). */
function differingPixels(a, b, area) {
  const crop = (file) => ["(", file, "-crop", area, "+repage", ")"];
  const out = execFileSync("convert", [...crop(a), ...crop(b), "-compose", "difference", "-composite", "-colorspace", "gray", "-threshold", "0", "-format", "%[fx:round(mean*w*h)]", "info:"], { encoding: "utf8" });
  return Number(out.trim());
}

test("the formatted view draws one caret, in the accent colour, and its off phase leaves no caret on screen", async () => {
  const notes = await openNotes("rich");
  const { session } = notes;
  try {
    const caret = ".drawn-caret-layer > .prosemirror-virtual-cursor";
    await until(session, `(() => { const c = document.querySelector('${caret}'); return c && !c.hidden && c.getBoundingClientRect().height > 0; })()`);
    const look = await session.eval(`const caret = document.querySelector('${caret}');
      const style = getComputedStyle(caret);
      const probe = document.createElement("span");
      probe.style.color = "var(--accent)";
      document.body.append(probe);
      const accent = getComputedStyle(probe).color;
      probe.remove();
      return { native: getComputedStyle(document.querySelector(".ProseMirror")).caretColor, colour: style.borderLeftColor, width: style.borderLeftWidth, accent };`);
    assert.equal(look.native, "rgba(0, 0, 0, 0)", "the engine's own caret is not drawn");
    assert.equal(look.colour, look.accent, "the drawn caret has the accent colour");
    assert.equal(look.width, "2px");

    const win = await editorWindow();
    const dir = notes.home.dir;
    const on = screenshot(win, join(dir, "caret-on.png"));
    await session.eval(`document.querySelector('${caret}').setAttribute("data-caret-off", ""); return true;`);
    await sleep(300);
    const off = screenshot(win, join(dir, "caret-off.png"));
    // Every caret hidden by force: the off phase must look the same, so no second caret stays on.
    await session.eval(`const style = document.createElement("style");
      style.textContent = ".ProseMirror, .ProseMirror * { caret-color: transparent !important; }";
      document.head.append(style);
      return true;`);
    await sleep(300);
    const none = screenshot(win, join(dir, "caret-none.png"));
    if (process.env.PENRILL_KEEP_SCREENSHOTS) for (const file of [on, off, none]) execFileSync("cp", [file, process.env.PENRILL_KEEP_SCREENSHOTS]);

    // Compared around the caret (the web view fills the window below its menu bar): elsewhere
    // the page's overlay scrollbar fades on its own.
    const shotHeight = Number(execFileSync("identify", ["-format", "%h", on], { encoding: "utf8" }));
    const rect = await session.eval(`const r = document.querySelector('${caret}').getBoundingClientRect();
      return { left: Math.floor(r.left), top: Math.floor(r.top), width: Math.ceil(r.width), height: Math.ceil(r.height), viewHeight: innerHeight };`);
    const margin = 24;
    const aroundCaret = `${rect.width + 2 * margin}x${rect.height + 2 * margin}+${Math.max(0, rect.left - margin)}+${shotHeight - rect.viewHeight + rect.top - margin}`;
    assert.ok(differingPixels(on, off, aroundCaret) > 0, "the on phase shows the drawn caret");
    assert.equal(differingPixels(off, none, aroundCaret), 0, "the off phase shows no caret at all");

    // A real key starts the page's blink: the drawn caret goes into its off phase.
    await session.eval(`document.querySelector('${caret}').removeAttribute("data-caret-off"); return true;`);
    xdotool(["key", "--clearmodifiers", "Right"]);
    await until(session, `document.querySelector('${caret}').hasAttribute("data-caret-off")`, 10000);
  } finally {
    await notes.close();
  }
});
