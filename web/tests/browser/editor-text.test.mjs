// End-to-end checks that the formatted editor never eats the user's text in Chromium:
// the first key after opening, pictures pasted or dropped, a final empty paragraph.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startServer } from "./harness.mjs";
import { openWithTabs, storedTab } from "./editor-helpers.mjs";

let server;

before(async () => {
  server = await startServer();
});

after(async () => {
  await server?.stop();
});

// A 1 by 1 PNG.
const pixelPng =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

/** Fires a paste or drop of a PNG file on the editable area; a drop lands on the paragraph with `dropOn` text. */
function sendPicture(page, kind, dropOn) {
  return page.evaluate(
    ({ kind, base64, dropOn }) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], "dot.png", { type: "image/png" }));
      const editable = document.querySelector(".ProseMirror");
      if (kind === "paste") {
        // As a browser copies a picture: the file and an HTML form of it.
        transfer.setData("text/html", '<img src="https://example.com/dot.png">');
        editable.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
        return;
      }
      const target = [...editable.querySelectorAll("p")].find((p) => p.textContent === dropOn);
      const box = target.getBoundingClientRect();
      const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
      target.dispatchEvent(new DragEvent("dragover", { dataTransfer: transfer, bubbles: true, cancelable: true, ...at }));
      target.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true, ...at }));
    },
    { kind, base64: pixelPng, dropOn },
  );
}

describe("the formatted editor keeps the user's text", () => {
  for (const [name, first] of [
    ["an image", "![logo](logo.png)"],
    ["a thematic break", "***"],
    ["a page break", "\\pagebreak"],
  ]) {
    test(`the first key typed after opening a document that starts with ${name} replaces nothing`, async () => {
      const text = `${first}\n\nHello world.\n`;
      const { page, errors, close } = await openWithTabs(server.origin, [{ path: "first.md", markdown: text }]);
      try {
        await page.waitForTimeout(300);
        const opened = await storedTab(page, 0, () => true);
        assert.equal(opened.markdown, text);
        await page.keyboard.type("x");
        const typed = await storedTab(page, 0, (tab) => tab.markdown !== text);
        // The key makes text of its own; the leading block and the rest are kept byte for byte.
        assert.ok(typed.markdown.endsWith(text), typed.markdown);
        assert.match(typed.markdown, /x/);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  for (const kind of ["paste", "drop"]) {
    test(`a picture ${kind === "paste" ? "pasted into" : "dropped on"} the page becomes an image block with a data address`, async () => {
      const text = "First paragraph.\n\nSecond paragraph.\n";
      const { page, errors, close } = await openWithTabs(server.origin, [{ path: "pictures.md", markdown: text }]);
      try {
        await page.click(".ProseMirror p");
        await sendPicture(page, kind, "Second paragraph.");
        await page.waitForSelector(".ProseMirror .milkdown-image-block img");
        const stored = await storedTab(page, 0, (tab) => tab.markdown.includes("data:image/png;base64,"));
        assert.match(stored.markdown, /!\[[^\]]*\]\(data:image\/png;base64,[A-Za-z0-9+/=]+\)/);
        assert.match(stored.markdown, /^First paragraph\./);
        assert.match(stored.markdown, /Second paragraph\./);
        // The picture is not opened as a document of its own.
        assert.equal(await page.locator('[role="tab"]').count(), 1);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  // Far blocks are left unlaid-out until they come near the view; the browser's own
  // jump to the end used to put the caret at the start of the last paragraph.
  const paragraphs = Array.from({ length: 400 }, (_, i) => `Paragraph ${i} with enough words to fill a line of text.`);
  const longText = paragraphs.join("\n\n") + "\n";
  for (const [keys, expected] of [
    [["Control+End"], longText.replace(/\n$/, "Z\n")],
    [["Control+End", "Control+Home"], "Z" + longText],
    [["Control+End", "Shift+Control+Home"], "Z\n"],
    [["Control+End", "Control+Home", "Shift+Control+End"], "Z\n"],
  ]) {
    test(`keys typed after ${keys.join(", ")} in a long document land where the caret went`, async () => {
      const { page, errors, close } = await openWithTabs(server.origin, [{ path: "long.md", markdown: longText }]);
      try {
        await page.click(".ProseMirror p");
        for (const key of keys) await page.keyboard.press(key);
        await page.keyboard.type("Z");
        const stored = await storedTab(page, 0, (tab) => tab.markdown !== longText);
        assert.equal(stored.markdown, expected);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  test("find reaches text far below that was never in view", async () => {
    const { page, errors, close } = await openWithTabs(server.origin, [{ path: "long.md", markdown: longText }]);
    try {
      await page.click(".ProseMirror p");
      const found = await page.evaluate(() => {
        const hit = window.find("Paragraph 350 with");
        return { hit, text: getSelection().anchorNode?.parentElement?.textContent };
      });
      assert.deepEqual(found, { hit: true, text: paragraphs[350] });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("a long document is parsed over workers that load and answer, and opens whole", async () => {
    // Long enough for the open to hand the parse to workers; the entities need the decoder a worker can run.
    const parts = Array.from({ length: 3200 }, (_, i) => `## Part ${i}\n\nAT&amp;T &copy; ${i}, with *emphasis* and words to fill the line.\n`);
    const text = parts.join("\n");
    assert.ok(text.length > 200 * 1024);
    const workers = [];
    const { page, errors, close } = await openWithTabs(server.origin, [{ path: "parts.md", markdown: text }], {
      onPage: (page) => page.on("worker", (worker) => workers.push(worker.url())),
    });
    try {
      await page.waitForFunction((count) => document.querySelectorAll(".ProseMirror h2").length === count, parts.length);
      assert.equal(await page.locator(".ProseMirror p").last().textContent(), "AT&T © 3199, with emphasis and words to fill the line.");
      assert.ok(workers.length > 1, `the open started parse workers (${workers.length})`);
      // Those workers have ended; one more from the same script shows that it loads and parses.
      const answer = await page.evaluate(
        (url) =>
          new Promise((resolve) => {
            const worker = new Worker(url, { type: "module" });
            worker.onmessage = (event) => resolve(event.data.tree.children[0].children.map((node) => node.value).join(""));
            worker.onerror = (event) => resolve(`failed: ${event.message}`);
            worker.postMessage({ id: 1, text: "AT&amp;T &copy; 2026" });
          }),
        workers[0],
      );
      assert.equal(answer, "AT&T © 2026");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("an empty paragraph made at the end comes back as a blank line", async () => {
    const text = "Last words.\n";
    const { page, errors, close } = await openWithTabs(server.origin, [{ path: "end.md", markdown: text }]);
    try {
      await page.click(".ProseMirror p");
      await page.keyboard.press("End");
      await page.keyboard.press("Enter");
      const stored = await storedTab(page, 0, (tab) => tab.markdown !== text);
      assert.equal(stored.markdown, "Last words.\n\n");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
