// The same per-keystroke figures in the real WebKitGTK window, driven through
// WebDriver. WebDriver key input bypasses the page's timing, so each keystroke is
// an in-page text insertion through the editor view (the path typed text takes
// after the browser's input handling), timed from dispatch to the frame after it.
// Run under X: PENRILL_BUILD=<build dir> xvfb-run -a node bench/editor/keystroke-desktop.mjs [size ...]
import { makeHome, startSession, seedSession, sleep } from "../../tests/desktop/lib/desktop.mjs";
import { mixedMarkdown, sizes, summary } from "./documents.mjs";

// A keystroke at 1 MB takes seconds in this window, so fewer are timed there.
const keystrokesFor = (bytes) => Number(process.env.KEYSTROKES ?? (bytes > 512 * 1024 ? 12 : 20));

const typeScript = `
  const [count, handOver, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  const ctx = document.querySelector(".milkdown-toolbar").__vue_app__._props.ctx;
  const view = ctx.get("editorView");
  window.__handOver ??= view.props.dispatchTransaction;
  view.setProps({ dispatchTransaction: handOver ? window.__handOver : (tr) => view.updateState(view.state.apply(tr)) });
  const paragraphs = [];
  view.state.doc.forEach((node, pos) => { if (node.type.name === "paragraph" && node.content.size) paragraphs.push(pos + node.nodeSize - 1); });
  window.__at ??= paragraphs[Math.floor(paragraphs.length / 2)];
  const times = [];
  const step = (i) => {
    if (i === count) return done(times);
    const start = performance.now();
    view.dispatch(view.state.tr.insertText(i % 8 === 7 ? " " : "x", window.__at));
    window.__at += 1;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { times.push(performance.now() - start); setTimeout(() => step(i + 1), 20); };
      channel.port2.postMessage(null);
    });
  };
  view.focus();
  step(0);`;

const sourceScript = `
  const [count, done] = [arguments[0], arguments[arguments.length - 1]];
  const area = document.querySelector('[data-testid="source-editor"]');
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
  window.__sourceAt ??= Math.floor(area.value.length / 2);
  const times = [];
  const step = (i) => {
    if (i === count) return done(times);
    const start = performance.now();
    const at = window.__sourceAt++;
    setter.call(area, area.value.slice(0, at) + "x" + area.value.slice(at));
    area.dispatchEvent(new Event("input", { bubbles: true }));
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { times.push(performance.now() - start); setTimeout(() => step(i + 1), 20); };
      channel.port2.postMessage(null);
    });
  };
  step(0);`;

// Each call times one insertion, well within the script time allowed.
async function timed(session, script, args, count) {
  const times = [];
  for (let done = 0; done < count; done++) times.push(...(await session.run(script, [1, ...args])));
  return times;
}

// Rounds alternate between the two ways so that drift weighs on both alike.
const rounds = 4;

async function timedAloneAndWithHandOver(session, keystrokes) {
  const alone = [];
  const withHandOver = [];
  for (let round = 0; round < rounds; round++) {
    alone.push(...(await timed(session, typeScript, [false], Math.ceil(keystrokes / rounds))));
    withHandOver.push(...(await timed(session, typeScript, [true], Math.ceil(keystrokes / rounds))));
  }
  return { alone: summary(alone), withHandOver: summary(withHandOver) };
}

const fmt = (n) => `${n.toFixed(1)} ms`;

console.log("Formatted editor, WebKitGTK window, insertions in the middle of the document (4 rounds alternating the two ways)");
console.log("| document | to editable | PM alone median / p95 | with hand-over median / p95 | ratio (median) | source view median / p95 |");
console.log("|---|---|---|---|---|---|");
// Sizes to run may be named on the command line ("10 KB", "1 MB"); all by default.
const chosen = process.argv.slice(2).map((a) => a.replace(/\s+/g, "").toUpperCase());
for (const [label, bytes] of sizes.filter(([l]) => chosen.length === 0 || chosen.includes(l.replace(/\s+/g, "")))) {
  const markdown = mixedMarkdown(bytes);
  const home = makeHome();
  const session = await startSession(home);
  await session.scriptTimeout(280000);
  try {
    const record = {
      version: 1,
      theme: "light",
      activeIndex: 0,
      tabs: [{ id: "bench", path: null, markdown, savedMarkdown: markdown, mode: "rich" }],
    };
    await seedSession(session, record);
    let editable = null;
    const started = Date.now();
    while (editable === null && Date.now() - started < 300000) {
      await sleep(200);
      try {
        editable = await session.eval(
          `return document.querySelector(".ProseMirror .milkdown-code-block") && document.querySelector(".milkdown-toolbar") ? performance.now() : null;`,
        );
      } catch {
        editable = null;
      }
    }
    await sleep(500);
    // The first insertion after start pays for layout the page has not done yet.
    await session.run(typeScript, [1, true]);
    const keystrokes = keystrokesFor(bytes);
    const { alone, withHandOver } = await timedAloneAndWithHandOver(session, keystrokes);
    await session.eval(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "/", ctrlKey: true, bubbles: true }));`);
    await sleep(1000);
    const source = summary(await timed(session, sourceScript, [], keystrokes));
    console.log(
      `| ${label} (${keystrokes} per way) | ${fmt(editable)} | ${fmt(alone.median)} / ${fmt(alone.p95)} | ${fmt(withHandOver.median)} / ${fmt(withHandOver.p95)} | ${(withHandOver.median / alone.median).toFixed(2)}x | ${fmt(source.median)} / ${fmt(source.p95)} |`,
    );
  } catch (failure) {
    console.log(`| ${label} | not measured: ${String(failure.message ?? failure).slice(0, 120)} |`);
  } finally {
    await session.close().catch(() => {});
    home.remove();
  }
}
