// Browser mode runs under the same content policy as the desktop window: the
// app itself needs nothing it forbids, and injected code does not run.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { startServer } from "./harness.mjs";
import { openWithTabs } from "./editor-helpers.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  await server?.stop();
});

test("the page renders math and diagrams without a policy violation, and injected code stays inert", async () => {
  const markdown = "# Policy\n\n$$\\frac{1}{2}$$\n\n```mermaid\ngraph TD; A-->B\n```\n\n```js\nconst x = 1;\n```\n";
  const { page, errors, close } = await openWithTabs(server.origin, [{ markdown }]);
  try {
    await page.waitForSelector(".ProseMirror .katex");
    await page.waitForSelector(".mermaid-figure svg");
    await page.waitForSelector(".ProseMirror .cm-content");
    assert.deepEqual(errors, [], "the app loads and renders with no refusal");
    assert.match(
      await page.getAttribute("meta[http-equiv=Content-Security-Policy]", "content"),
      /^default-src 'self'; script-src 'self'( 'sha256-[\w+/]{43}=')+; /,
    );

    await page.evaluate(() => {
      document.body.insertAdjacentHTML("beforeend", `<img src="nothing.png" onerror="window.__pwned = 'img'">`);
      const script = document.createElement("script");
      script.textContent = "window.__pwned = 'script'";
      document.body.append(script);
    });
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
    assert.ok(errors.some((e) => /Content Security Policy/.test(e)), errors.join("\n"));
  } finally {
    await close();
  }
});
