// A diagram's source typed in the real window is kept when the very next key
// saves, closes the tab or switches to the source view, before the source's
// own pause-then-commit has run.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { drawnDiagramSvg, editorWindow, makeHome, openFileTab, sleep, startSession, waitFor, waitForAnswer, xdotool } from "./lib/desktop.mjs";

// Empty, so it shows at once without loading the diagram library.
const original = "# Flow\n\n```mermaid\n```\n\nAfter.\n";

/** Opens the diagram's source (a click on the drawing selects the diagram) and types `typed` at its end with real keys. */
async function typeIntoDiagram(session, typed) {
  await session.eval(`const block = document.querySelector(".mermaid-block");
    if (block.getAttribute("data-editing") === "true") {
      block.querySelector(".mermaid-source").focus();
      return;
    }
    const box = block.querySelector(".mermaid-figure").getBoundingClientRect();
    const at = { bubbles: true, cancelable: true, button: 0, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
    block.querySelector(".mermaid-figure").dispatchEvent(new MouseEvent("mousedown", at));
    block.querySelector(".mermaid-figure").dispatchEvent(new MouseEvent("mouseup", at));`);
  const editing = await waitFor(
    () => session.eval(`return document.activeElement?.classList.contains("mermaid-source") ?? false;`),
    5000,
    100,
  );
  assert.ok(editing.value, "the diagram's source has the focus");
  await session.eval(`const area = document.activeElement; area.setSelectionRange(area.value.length, area.value.length);`);
  xdotool(["type", "--delay", "20", typed]);
}

test("a key that saves, closes or switches view right after typing in a diagram keeps the typed source", { timeout: 120000 }, async () => {
  const home = makeHome();
  const path = join(home.dir, "flow.md");
  writeFileSync(path, original);
  const session = await startSession(home);
  try {
    await openFileTab(session, path, { id: "flow" });
    const drawn = await waitForAnswer(session, `return document.querySelector(".mermaid-figure")?.innerHTML ?? "";`, 40000, 200);
    assert.ok(drawn.value, "the diagram is shown");
    const win = await editorWindow();
    xdotool(["windowfocus", "--sync", win]);
    await sleep(500);

    // Save at once: the file holds the new source.
    await typeIntoDiagram(session, "graph TD");
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);
    const saved = await waitFor(() => readFileSync(path, "utf8").includes("```mermaid\ngraph TD\n```"), 5000, 100);
    assert.ok(saved.value, `saved: ${JSON.stringify(readFileSync(path, "utf8"))}`);

    // Switch to the source view at once: the text there holds the edit.
    await typeIntoDiagram(session, "; A-->B");
    xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
    const sourceText = () => session.eval(`return document.querySelector("[data-testid=source-editor]")?.value ?? "";`);
    const source = await waitFor(async () => /```mermaid\ngraph TD; A-->B\n```/.test(await sourceText()), 5000, 100);
    assert.ok(source.value, `source view: ${JSON.stringify(await sourceText())}`);

    // Back in the formatted view, close at once: the edit makes the tab unsaved, so the close asks.
    xdotool(["key", "--clearmodifiers", "ctrl+slash"]);
    const back = await waitFor(
      () => session.eval(`return !!${drawnDiagramSvg()};`).catch(() => false),
      40000,
      200,
    );
    assert.ok(back.value, "the diagram is shown again");
    await typeIntoDiagram(session, "; B-->C");
    xdotool(["key", "--clearmodifiers", "ctrl+w"]);
    const asked = await waitFor(
      () => session.eval(`return document.querySelector("[data-testid=confirm-dialog]")?.textContent ?? null;`),
      5000,
      100,
    );
    assert.match(asked.value ?? "", /Discard unsaved changes\?/);
    xdotool(["key", "Escape"]);
  } finally {
    await session.close();
    home.remove();
  }
});
