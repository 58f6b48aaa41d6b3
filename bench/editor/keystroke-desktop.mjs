// Typing cost in the real WebKitGTK window with real keys: X key events (XTEST
// through xdotool) go to the window with the caret in the middle of the
// document, and each key is timed in the page from its keydown to the frame
// after the input. Both views are measured at each size, beside the engine's
// floor for the same text in the same page: a bare contenteditable holding a
// copy of the formatted view's DOM, and a bare text area like the source view's
// (spell checking on, and off to show what spell checking costs). Open to
// editable is from the page's start to the editor holding the focus, and open
// to settled from there on to frames coming steadily again. Beside
// the formatted view's open are its floor, the view's own DOM put into a bare
// contenteditable in the same page (the editor hidden) and timed to the frame
// after it, and the library's Markdown parse of the same text alone, so that
// open = library parse + the editor's own work + the engine's floor.
// DOC=mixed types into the generated mixed document instead of package READMEs;
// IN_PAGE=1 adds insertions made from a page script through the editor view;
// VIEWS=rich or VIEWS=source measures one view only; KEYSTROKES=0 times the
// open only; PHASES=1 splits each median into its phases (see phaseScript).
// BURST=N types bursts instead: N keys at each pace of PACES (keys per second,
// default 8,16,30) sent on a fixed schedule without waiting for the window (see
// burstScript), in the view and then in its floor; sizes default to 100KB 300KB 1MB.
// Sizes are named on the command line as in "300KB" or "1MB".
// Run under X: PENRILL_BUILD=<build dir> xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/editor/keystroke-desktop.mjs [10KB 100KB 1MB]
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { makeHome, startSession, seedSession, editorWindow, xdotool, sleep, waitFor } from "../../tests/desktop/lib/desktop.mjs";
import { mixedMarkdown, readmeMarkdown, sizes, summary } from "./documents.mjs";

const burstKeys = Number(process.env.BURST ?? 0);
const paces = (process.env.PACES ?? "8,16,30").split(",").map(Number);
// The key sender of this tree's build, also when PENRILL_BUILD times another tree's app.
const keyBurstBinary = resolve(import.meta.dirname, "../../build/bench/key_burst");

// A key at 1 MB takes about a second in this window, so fewer are timed there.
const keysFor = (bytes) => Number(process.env.KEYSTROKES ?? (bytes > 512 * 1024 ? 12 : 24));
// Time left after each key's frame before the next key, as a quick typist leaves.
const gapMs = Number(process.env.GAP_MS ?? 150);
const documentFor = process.env.DOC === "mixed" ? mixedMarkdown : readmeMarkdown;

// Records, for every keydown the page sees, the time to the frame after it: a
// message posted from the frame's callback is taken once that frame is drawn.
// The channel is made at the keydown. WebKit takes the message of a channel made
// in the frame's callback only after the page's own messages posted there (the
// editor's work after the frame), and making it costs time too, so the figure
// would hold both.
const timerScript = `
  if (!window.__keyTimes) {
    window.__keyTimes = [];
    addEventListener("keydown", () => {
      const start = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        window.__keyTimes.push(performance.now() - start);
        if (window.__keyPhases?.current) window.__keyPhases.current.done = true;
      };
      requestAnimationFrame(() => channel.port2.postMessage(null));
    }, true);
  }`;

// With PHASES=1, each key also records when its input event came (the engine's
// edit and the editor's reading of it back), when its frame began, and how
// long the page's own timers, frame callbacks and channel messages ran between
// the keydown and the end of the timing: frame callbacks count in the figure,
// and so do timers and messages that WebKit runs before the timing's message.
// Handlers set before the hook (React's scheduler) are not seen: their time
// shows as the engine's.
const phaseScript = `
  if (!window.__keyPhases) {
    const phases = (window.__keyPhases = { list: [], current: null });
    const now = () => performance.now();
    const frame = requestAnimationFrame;
    addEventListener("keydown", () => {
      const key = (phases.current = { start: now(), input: NaN, frame: NaN, page: 0, done: false });
      phases.list.push(key);
      frame(() => (key.frame = now() - key.start));
    }, true);
    addEventListener("input", () => {
      const key = phases.current;
      if (key && Number.isNaN(key.input)) key.input = now() - key.start;
    }, true);
    const timed = (task) => function (...args) {
      const key = phases.current;
      const start = now();
      try {
        return task.apply(this, args);
      } finally {
        if (key && !key.done) key.page += now() - start;
      }
    };
    const timer = setTimeout;
    window.setTimeout = (task, ...rest) => timer(typeof task === "function" ? timed(task) : task, ...rest);
    window.requestAnimationFrame = (task) => frame(timed(task));
    const onmessage = Object.getOwnPropertyDescriptor(MessagePort.prototype, "onmessage");
    Object.defineProperty(MessagePort.prototype, "onmessage", {
      ...onmessage,
      set(task) { onmessage.set.call(this, typeof task === "function" ? timed(task) : task); },
    });
  }`;

// Records, for every keydown, the wall-clock time (the page's time origin plus
// its clock, in ms since the epoch) of the frame after it, made as in timerScript.
// The frame after the last key's keydown is the frame that shows its letter.
const burstScript = `
  if (!window.__burst) {
    window.__burst = [];
    addEventListener("keydown", () => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => window.__burst.push(performance.timeOrigin + performance.now());
      requestAnimationFrame(() => channel.port2.postMessage(null));
    }, true);
  }
  window.__burst.length = 0;`;

// The text before the caret in the focused text area or formatted block, as long as `arguments[0]`.
const typedScript = `
  const length = arguments[0];
  const active = document.activeElement;
  if (active instanceof HTMLTextAreaElement) return active.value.slice(Math.max(0, active.selectionStart - length), active.selectionStart);
  const selection = getSelection();
  let block = selection.anchorNode;
  while (block && !(block instanceof HTMLElement && /^(P|H[1-6]|LI)$/.test(block.tagName))) block = block.parentNode;
  return block ? block.textContent.replace(/\u00a0/g, " ").trimEnd().slice(-length) : "";`;

const editableScript = {
  rich: `const area = document.querySelector(".ProseMirror");
         return area && document.activeElement === area ? performance.now() : null;`,
  source: `const area = document.querySelector('[data-testid="source-editor"]');
           return area && document.activeElement === area ? performance.now() : null;`,
};

// Puts the caret at the end of the middle paragraph of a formatted view's DOM
// (the editor's own or its copy) and scrolls it into the middle of the view.
const caretInFormattedScript = `
  const root = arguments[0] ? document.querySelector("#bench-floor .ProseMirror") : document.querySelector('[data-testid="rich-editor"] .ProseMirror');
  const paragraphs = [...root.children].filter((node) => node.tagName === "P" && node.textContent.trim().length > 20);
  const target = paragraphs[Math.floor(paragraphs.length / 2)];
  root.focus();
  target.scrollIntoView({ block: "center" });
  const range = document.createRange();
  range.selectNodeContents(target);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);`;

// Puts the caret at the end of the line in the middle of a text area's text.
const caretInTextScript = `
  const area = arguments[0] ? document.querySelector("#bench-floor textarea") : document.querySelector('[data-testid="source-editor"]');
  const end = area.value.indexOf("\\n", Math.floor(area.value.length / 2));
  const at = end < 0 ? area.value.length : end;
  area.focus();
  area.setSelectionRange(at, at);
  area.blur();
  area.focus();`;

// The floor laid over the stage: a frame like the editor's, so the same styles apply.
const overlayScript = `
  document.querySelector("#bench-floor")?.remove();
  const stage = document.querySelector('[data-testid="stage"]').getBoundingClientRect();
  const overlay = document.createElement("div");
  overlay.id = "bench-floor";
  overlay.style.cssText = "position:fixed;overflow:auto;z-index:1000;background:var(--paper, #fff);" +
    "left:" + stage.left + "px;top:" + stage.top + "px;width:" + stage.width + "px;height:" + stage.height + "px";
  document.body.append(overlay);
  if (arguments[0] === "formatted") {
    overlay.append(document.querySelector('[data-testid="rich-editor"]').cloneNode(true));
  } else {
    const frame = document.createElement("div");
    frame.className = "editor-frame";
    const area = document.createElement("textarea");
    area.className = "editor-column source-editor";
    area.wrap = "off";
    area.spellcheck = arguments[0] === "spelling";
    area.value = document.querySelector('[data-testid="source-editor"]').value;
    frame.append(area);
    overlay.append(frame);
  }`;

// One insertion through the editor view (with the hand-over), timed to the frame after it.
const inPageScript = `
  const done = arguments[arguments.length - 1];
  const ctx = document.querySelector(".milkdown-toolbar").__vue_app__._props.ctx;
  const view = ctx.get("editorView");
  const channel = new MessageChannel();
  const start = performance.now();
  channel.port1.onmessage = () => done(performance.now() - start);
  view.dispatch(view.state.tr.insertText("x"));
  requestAnimationFrame(() => channel.port2.postMessage(null));`;

// The formatted view's DOM, as it stands after the open, put into a bare
// contenteditable over the stage while the editor is hidden; timed from the
// insertion to the frame after it. Answers the time in ms.
const openFloorScript = `
  const done = arguments[arguments.length - 1];
  const editor = document.querySelector('[data-testid="rich-editor"]');
  const html = editor.querySelector(".ProseMirror").outerHTML;
  const stage = document.querySelector('[data-testid="stage"]').getBoundingClientRect();
  // Started once frames come steadily: at 1 MB the engine may still be busy with
  // the open for some seconds after its first frame, and that is not the floor's.
  let last = performance.now();
  let steady = 0;
  const settle = () => requestAnimationFrame(() => {
    const now = performance.now();
    steady = now - last < 100 ? steady + 1 : 0;
    last = now;
    if (steady < 30) settle();
    else hide();
  });
  settle();
  const hide = () => {
    editor.style.display = "none";
    // The hiding gets its own frame, so only the insertion is timed.
    requestAnimationFrame(() => setTimeout(() => {
      const overlay = document.createElement("div");
      overlay.id = "bench-floor";
      overlay.style.cssText = "position:fixed;overflow:auto;z-index:1000;background:var(--paper, #fff);" +
        "left:" + stage.left + "px;top:" + stage.top + "px;width:" + stage.width + "px;height:" + stage.height + "px";
      // A frame like the editor's, so the same styles apply.
      overlay.innerHTML = '<div class="editor-frame"><div class="editor-column editor-root"><div class="milkdown"></div></div></div>';
      document.body.append(overlay);
      const holder = overlay.querySelector(".milkdown");
      const start = performance.now();
      holder.innerHTML = html;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const took = performance.now() - start;
          overlay.remove();
          editor.style.display = "";
          done(took);
        };
        channel.port2.postMessage(null);
      });
    }, 0));
  };`;

// The library's Markdown parse of the text alone, with the editor's own parser
// (the same reader and extensions); answers the time in ms.
const parseScript = `
  const ctx = document.querySelector(".milkdown-toolbar").__vue_app__._props.ctx;
  const remark = ctx.get("remark");
  const start = performance.now();
  remark.parse(arguments[0]);
  return performance.now() - start;`;

/** The formatted view's open floor and the library parse alone, in ms. */
async function openFloor(session, markdown) {
  const parse = await session.eval(parseScript, [markdown]);
  const floor = await session.run(openFloorScript);
  return { parse, floor };
}

const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

// The page time of the first of ten frames in a row that come within 100 ms of
// each other: the engine may keep the page busy for seconds after the editor
// takes the focus, and a key pressed then waits for it.
const settledScript = `
  const done = arguments[arguments.length - 1];
  let last = performance.now();
  let since = last;
  let steady = 0;
  const step = () => requestAnimationFrame(() => {
    const now = performance.now();
    if (now - last < 100) {
      if (steady === 0) since = last;
      steady += 1;
    } else steady = 0;
    last = now;
    if (steady < 10) step();
    else done(since);
  });
  step();`;

/** Types `count` keys into the focused window, each after the last one's frame; returns their times. */
async function typeKeys(session, window, count) {
  await session.eval("window.__keyTimes.length = 0; if (window.__keyPhases) window.__keyPhases.list.length = 0;");
  xdotool(["windowfocus", "--sync", window]);
  await sleep(200);
  for (let i = 0; i < count; i++) {
    xdotool(["key", "--clearmodifiers", i % 8 === 7 ? "space" : "x"]);
    const seen = await waitFor(() => session.eval("return window.__keyTimes.length;").then((n) => n > i), 60000, 10);
    if (!seen.value) throw new Error(`key ${i + 1} never reached the page`);
    await sleep(gapMs);
  }
  return session.eval("return window.__keyTimes.slice();");
}

const medianOf = (values) => {
  const sorted = values.filter((v) => !Number.isNaN(v)).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

/** Times `count` keys; answers their summary and, with PHASES=1, the medians of their phases. */
async function timedKeys(session, window, count) {
  const figures = summary(await typeKeys(session, window, count));
  if (!process.env.PHASES) return [figures, null];
  const keys = await session.eval("return window.__keyPhases.list.filter((key) => key.done);");
  const phase = (name) => medianOf(keys.map((key) => key[name])).toFixed(1);
  return [figures, `to input ${phase("input")} ms, to frame ${phase("frame")} ms, page timers/frames/messages ${phase("page")} ms`];
}

// Letters and spaces to type, different for each burst so that one burst's text is never taken for another's.
let burstCount = 0;
function burstText(count) {
  const letters = "abcdefghijklmnopqrstuvwxyz";
  const shift = 7 * burstCount++;
  let text = "";
  for (let i = 0; text.length < count; i++) text += i % 6 === 5 ? " " : letters[(i + shift) % letters.length];
  return text.endsWith(" ") ? `${text.slice(0, -1)}z` : text;
}

/**
 * Types a burst of `count` keys at `pace` keys per second into the focused window; answers the
 * lag from the last key sent to the frame that shows its letter, and whether every letter is
 * there in order.
 */
async function burst(session, window, count, pace) {
  await session.eval(burstScript);
  xdotool(["windowfocus", "--sync", window]);
  await sleep(300);
  const text = burstText(count);
  const sent = execFileSync(keyBurstBinary, [text, String(pace)], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map(Number);
  const shown = await waitFor(() => session.eval("return window.__burst.length;").then((n) => n >= count), 300000, 50);
  if (!shown.value) throw new Error(`only some of ${count} keys reached the page`);
  const frames = await session.eval("return window.__burst.slice();");
  const typed = await session.eval(typedScript, [text.length]);
  return { lag: frames[count - 1] - sent[sent.length - 1], whole: typed === text };
}

/** Bursts at each pace in the view, then in its floor laid over it; rows of [what, pace, burst]. */
async function measureBursts(session, window, mode) {
  const rows = [];
  const place = (floor) => session.eval(mode === "rich" ? caretInFormattedScript : caretInTextScript, [floor]);
  for (const floor of [false, true]) {
    if (floor) await session.eval(overlayScript, [mode === "rich" ? "formatted" : "spelling"]);
    for (const pace of paces) {
      await place(floor);
      await sleep(300);
      const what = floor ? (mode === "rich" ? "floor: contenteditable copy" : "floor: textarea, spelling on") : `${mode === "rich" ? "formatted" : "source"} view`;
      rows.push([what, pace, await burst(session, window, burstKeys, pace)]);
      // The view's work after the burst ends before the next one starts.
      await session.run(settledScript);
    }
  }
  await session.eval(`document.querySelector("#bench-floor")?.remove();`);
  return rows;
}

async function waitEditable(session, mode) {
  const found = await waitFor(async () => {
    try {
      return await session.eval(editableScript[mode]);
    } catch {
      return null;
    }
  }, 300000, 100);
  if (found.value === null) throw new Error(`the ${mode} view never became editable`);
  return found.value;
}

/** Times keys in the view, then in the floors laid over it; rows of [what, summary]. */
async function measureView(session, window, mode, keys) {
  await session.eval(timerScript);
  if (process.env.PHASES) await session.eval(phaseScript);
  const rows = [];
  if (mode === "rich") {
    await session.eval(caretInFormattedScript, [false]);
    await sleep(300);
    // The first key after start pays for layout and code the page has not run yet.
    await typeKeys(session, window, 1);
    rows.push(["formatted view", ...(await timedKeys(session, window, keys))]);
    if (process.env.IN_PAGE) {
      const times = [];
      for (let i = 0; i < keys; i++) {
        times.push(await session.run(inPageScript));
        await sleep(gapMs);
      }
      rows.push(["formatted, in-page insertion (not a key)", summary(times)]);
    }
    await session.eval(overlayScript, ["formatted"]);
    await session.eval(caretInFormattedScript, [true]);
    await sleep(300);
    await typeKeys(session, window, 1);
    rows.push(["floor: contenteditable copy", ...(await timedKeys(session, window, keys))]);
  } else {
    await session.eval(caretInTextScript, [false]);
    await sleep(300);
    await typeKeys(session, window, 1);
    rows.push(["source view", ...(await timedKeys(session, window, keys))]);
    for (const [floor, label] of [["spelling", "floor: textarea, spelling on"], ["plain", "floor: textarea, spelling off"]]) {
      await session.eval(overlayScript, [floor]);
      await session.eval(caretInTextScript, [true]);
      await sleep(300);
      await typeKeys(session, window, 1);
      rows.push([label, ...(await timedKeys(session, window, keys))]);
    }
  }
  await session.eval(`document.querySelector("#bench-floor")?.remove();`);
  return rows;
}

const fmt = (n) => `${n.toFixed(1)} ms`;

const corpus = process.env.DOC === "mixed" ? "mixed Markdown" : "package READMEs";
if (burstKeys > 0) {
  console.log(`Bursts of ${burstKeys} real keys at a fixed pace, WebKitGTK window, caret in the middle of ${corpus}; lag from the last key sent to the frame showing its letter`);
  console.log("| document | what | keys/s | lag after the last key | floor's lag | ratio | every letter in order |");
  console.log("|---|---|---|---|---|---|---|");
} else {
  console.log(`Typing with real keys, WebKitGTK window, caret in the middle of ${corpus}; key down to the frame after it, ${gapMs} ms between keys`);
  console.log("| document | what | open to editable | median / p95 | ratio to floor (median) |");
  console.log("|---|---|---|---|---|");
}
// Sizes to run may be named on the command line ("10KB", "300KB", "1MB").
const named = process.argv.slice(2).map((a) => {
  const [, amount, unit] = /^([\d.]+)\s*(KB|MB)$/i.exec(a.trim()) ?? [];
  if (!amount) throw new Error(`not a size: ${a}`);
  return [`${amount} ${unit.toUpperCase()}`, Number(amount) * (unit.toUpperCase() === "MB" ? 1024 * 1024 : 1024)];
});
const burstSizes = [["100 KB", 100 * 1024], ["300 KB", 300 * 1024], ["1 MB", 1024 * 1024]];
for (const [label, bytes] of named.length > 0 ? named : burstKeys > 0 ? burstSizes : sizes) {
  const markdown = documentFor(bytes);
  const keys = keysFor(bytes);
  const home = makeHome();
  const session = await startSession(home);
  await session.scriptTimeout(280000);
  try {
    const window = await editorWindow();
    for (const mode of (process.env.VIEWS ?? "rich,source").split(",")) {
      const record = { version: 1, theme: "light", activeIndex: 0, tabs: [{ id: "bench", path: null, markdown, savedMarkdown: markdown, mode }] };
      await seedSession(session, record);
      await sleep(500);
      const editable = await waitEditable(session, mode);
      const settled = await session.run(settledScript);
      console.log(`| ${label} | ${mode}: open to frames coming steadily again | ${seconds(settled)} | | |`);
      const settle = bytes > 512 * 1024 ? 3000 : 1000;
      if (burstKeys > 0) {
        await sleep(settle);
        try {
          const rows = await measureBursts(session, window, mode);
          for (const [what, pace, result] of rows.filter(([what]) => !what.startsWith("floor"))) {
            const floor = rows.find(([other, p]) => other.startsWith("floor") && p === pace)[2];
            console.log(`| ${label} | ${what} | ${pace} | ${fmt(result.lag)} | ${fmt(floor.lag)} | ${(result.lag / floor.lag).toFixed(2)}x | ${result.whole && floor.whole ? "yes" : `no (view ${result.whole}, floor ${floor.whole})`} |`);
          }
        } catch (failure) {
          console.log(`| ${label} | ${mode} | | not measured: ${String(failure.message ?? failure).slice(0, 400)} | | | |`);
        }
        continue;
      }
      const printOpenFloor = async () => {
        if (mode !== "rich") return;
        await sleep(settle);
        const { parse, floor } = await openFloor(session, markdown);
        console.log(`| ${label} | floor: the view's DOM into a bare contenteditable, to the frame after | ${seconds(floor)} | | |`);
        console.log(`| ${label} | library parse of the text alone | ${seconds(parse)} | | |`);
      };
      if (keys === 0) {
        console.log(`| ${label} | ${mode} | ${(editable / 1000).toFixed(2)} s | | |`);
        await printOpenFloor();
        continue;
      }
      await sleep(settle);
      try {
        const rows = await measureView(session, window, mode, keys);
        const floor = rows.find(([what]) => what.startsWith("floor"))[1];
        for (const [what, figures, phases] of rows) {
          const open = what === "formatted view" || what === "source view" ? `${(editable / 1000).toFixed(2)} s` : "";
          const ratio = what.startsWith("floor") ? "" : `${(figures.median / floor.median).toFixed(2)}x`;
          console.log(`| ${label} (${keys} keys) | ${what} | ${open} | ${fmt(figures.median)} / ${fmt(figures.p95)} | ${ratio} |`);
          if (phases) console.log(`| ${label} | ${what}, phases (medians) | | ${phases} | |`);
        }
        // Timed last: hiding and showing the view again lays it out anew.
        await printOpenFloor();
      } catch (failure) {
        console.log(`| ${label} | ${mode} | ${(editable / 1000).toFixed(2)} s | not measured: ${String(failure.message ?? failure).slice(0, 120)} | |`);
      }
    }
  } catch (failure) {
    console.log(`| ${label} | not measured: ${String(failure.message ?? failure).slice(0, 120)} | | | |`);
  } finally {
    await session.close().catch(() => {});
    home.remove();
  }
}
