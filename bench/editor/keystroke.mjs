// Formatted-editor start time and per-keystroke main-thread time in headless
// Chromium, for mixed documents of 10 KB, 100 KB and 1 MB: with the hand-over
// to the store, with ProseMirror alone, and in the source view. Prints figures.
// Run after `npm run build` in web/: node bench/editor/keystroke.mjs
import { startServer, openBrowserPage } from "../../web/tests/browser/harness.mjs";
import { mixedMarkdown, sizes, summary } from "./documents.mjs";

const keystrokes = Number(process.env.KEYSTROKES ?? 40);

/** Installs, before the app runs, the seeded session and a per-key timer (key down to the frame after it). */
async function seed(page, markdown) {
  await page.addInitScript((text) => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem(
        "corvel.session.v1",
        JSON.stringify({
          version: 1,
          theme: "light",
          activeIndex: 0,
          tabs: [{ id: "bench", path: null, markdown: text, savedMarkdown: text, mode: "rich" }],
        }),
      );
    }
    window.__keyTimes = [];
    addEventListener(
      "keydown",
      () => {
        const start = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.__keyTimes.push(performance.now() - start);
          channel.port2.postMessage(null);
        });
      },
      true,
    );
    new MutationObserver((_, observer) => {
      if (document.querySelector(".ProseMirror")) {
        window.__editableAt = performance.now();
        observer.disconnect();
      }
    }).observe(document, { childList: true, subtree: true });
  }, markdown);
}

async function typeKeys(page, count = keystrokes) {
  await page.evaluate(() => (window.__keyTimes = []));
  for (let i = 0; i < count; i++) {
    await page.keyboard.type(i % 8 === 7 ? " " : "x");
    await page.waitForFunction((typed) => window.__keyTimes.length >= typed, i + 1);
  }
  return page.evaluate(() => window.__keyTimes);
}

// Rounds alternate between the two ways so that drift while typing (the page's
// own caches, the machine) weighs on both alike.
const rounds = 4;

async function typeAloneAndWithHandOver(page) {
  const alone = [];
  const withHandOver = [];
  for (let round = 0; round < rounds; round++) {
    await setHandOver(page, false);
    alone.push(...(await typeKeys(page, Math.ceil(keystrokes / rounds))));
    await setHandOver(page, true);
    withHandOver.push(...(await typeKeys(page, Math.ceil(keystrokes / rounds))));
  }
  return { alone: summary(alone), withHandOver: summary(withHandOver) };
}

/** Puts the caret at the end of the paragraph in the middle of the document. */
async function caretInMiddle(page) {
  await page.evaluate(() => {
    const paragraphs = [...document.querySelectorAll(".ProseMirror > p")];
    const target = paragraphs[Math.floor(paragraphs.length / 2)];
    target.scrollIntoView({ block: "center" });
    const range = document.createRange();
    range.selectNodeContents(target);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
  });
  await page.waitForTimeout(100);
}

/** The editor view, reached through the context a Crepe widget keeps. */
function setHandOver(page, on) {
  return page.evaluate((enabled) => {
    const ctx = document.querySelector(".milkdown-toolbar").__vue_app__._props.ctx;
    const view = ctx.get("editorView");
    window.__handOver ??= view.props.dispatchTransaction;
    view.setProps({
      dispatchTransaction: enabled ? window.__handOver : (tr) => view.updateState(view.state.apply(tr)),
    });
  }, on);
}

const fmt = (n) => `${n.toFixed(1)} ms`;

const server = await startServer();
try {
  console.log(`Formatted editor, headless Chromium, ${keystrokes} keystrokes in the middle of the document`);
  console.log("| document | to editable | PM alone median / p95 | with hand-over median / p95 | ratio (median) | source view median / p95 |");
  console.log("|---|---|---|---|---|---|");
  for (const [label, bytes] of sizes) {
    const markdown = mixedMarkdown(bytes);
    const { page, close } = await openBrowserPage();
    try {
      await seed(page, markdown);
      await page.goto(`${server.origin}/`);
      await page.waitForSelector(".ProseMirror .milkdown-code-block", { timeout: 120000 });
      const editable = await page.evaluate(() => window.__editableAt);
      await page.waitForTimeout(500);
      await caretInMiddle(page);
      const { alone, withHandOver } = await typeAloneAndWithHandOver(page);

      await page.keyboard.press("Control+/");
      await page.waitForSelector('[data-testid="source-editor"]');
      await page.evaluate(() => {
        const area = document.querySelector('[data-testid="source-editor"]');
        const middle = Math.floor(area.value.length / 2);
        area.focus();
        area.setSelectionRange(middle, middle);
      });
      const source = summary(await typeKeys(page));
      console.log(
        `| ${label} (${markdown.length} chars) | ${fmt(editable)} | ${fmt(alone.median)} / ${fmt(alone.p95)} | ${fmt(withHandOver.median)} / ${fmt(withHandOver.p95)} | ${(withHandOver.median / alone.median).toFixed(2)}x | ${fmt(source.median)} / ${fmt(source.p95)} |`,
      );
    } finally {
      await close();
    }
  }
} finally {
  await server.stop();
}
