// The formatted editor in the real window: an image written with a relative
// address beside a saved document displays through the native image read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeHome, seedSession, startSession, waitForAnswer } from "./lib/desktop.mjs";

// A 2 by 2 red PNG.
const redDot = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==",
  "base64",
);

test("a relative image beside a saved file shows in the desktop window", async () => {
  const home = makeHome();
  const folder = join(home.dir, "notes");
  mkdirSync(join(folder, "pics"), { recursive: true });
  writeFileSync(join(folder, "pics", "dot.png"), redDot);
  const path = join(folder, "doc.md");
  writeFileSync(path, "# Pictures\n\n![A red dot](pics/dot.png)\n");
  const session = await startSession(home);
  try {
    // Seed the stored session after the page's own close-time writes, then load again:
    // a clean tab with an absolute path is read from disk at start.
    const record = {
      version: 1,
      theme: "light",
      activeIndex: 0,
      tabs: [{ id: "pictures", path, markdown: "", savedMarkdown: "", mode: "rich" }],
    };
    await seedSession(session, record);
    const shown = await waitForAnswer(session, `const img = document.querySelector(".ProseMirror .milkdown-image-block img");
          return img && img.complete && img.naturalWidth > 0 ? { src: img.getAttribute("src"), width: img.naturalWidth } : null;`, 15000);
    assert.ok(shown.value, "the image displays");
    assert.equal(shown.value.src, `data:image/png;base64,${redDot.toString("base64")}`);
    assert.equal(shown.value.width, 2);

    // The document keeps the address as written, and opening it left it clean.
    const tab = await session.eval(`return JSON.parse(localStorage.getItem("corvel.session.v1") || "null")?.tabs?.[0] ?? null;`);
    if (tab) {
      // A clean file's text is kept apart from the record, named by its key.
      assert.equal(tab.markdown, tab.textKey === undefined ? "# Pictures\n\n![A red dot](pics/dot.png)\n" : "");
      assert.equal(tab.savedMarkdown, tab.markdown);
    }
  } finally {
    await session.close();
    home.remove();
  }
});
