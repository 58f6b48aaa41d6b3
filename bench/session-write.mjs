// Cost of the session writes that follow each change, in the real window: an
// edit is made in a 100 KB unsaved document in the source view, alone and
// beside a clean 3 MB file in another tab, and the page times each write (the
// shell's record 100 ms after the change, the page's 200 ms after) from its
// timer to the next task, so the bridge's work on the call counts too. It also
// prints how many characters each write hands to the shell and to page storage.
// Run under X: PENRILL_BUILD=<build dir> xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/session-write.mjs [edits]
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { makeHome, seedSession, sleep, startSession, waitFor } from "../tests/desktop/lib/desktop.mjs";

const edits = Number(process.argv[2] ?? 20);
const draftText = `# Draft\n\n${"A paragraph of notes that someone keeps typing into.\n\n".repeat(1900)}`; // about 100 KB
const bigText = "lorem ipsum dolor sit amet\n".repeat(120000); // about 3.2 MB

// Times every 100 ms and 200 ms timer (the session's two writes) from its start
// to the next task, and counts what each write hands on.
const probeScript = `
  if (!window.__writes) {
    window.__writes = [];
    const plain = window.setTimeout.bind(window);
    window.setTimeout = (callback, delay, ...rest) => {
      if (typeof callback !== "function" || (delay !== 100 && delay !== 200)) return plain(callback, delay, ...rest);
      return plain(() => {
        const start = performance.now();
        callback(...rest);
        const channel = new MessageChannel();
        channel.port1.onmessage = () => window.__writes.push({ kind: delay === 100 ? "shell" : "page", ms: performance.now() - start });
        channel.port2.postMessage(null);
      }, delay);
    };
    window.__sent = { shell: [], page: [] };
    document.addEventListener("penrill:call", (event) => {
      const detail = String(event.detail);
      if (detail.includes('"cmd":"write_session_record"')) window.__sent.shell.push(detail.length);
    });
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === "corvel.session.v1") window.__sent.page.push(String(value).length);
      return setItem.call(this, key, value);
    };
  }`;

// Adds one character at the end of the source view's text, as the text area's own input would.
const editScript = `
  const area = document.querySelector('[data-testid="source-editor"]');
  const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
  set.call(area, area.value + "x");
  area.dispatchEvent(new Event("input", { bubbles: true }));`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};
const p95 = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.95) - 1)] : NaN;
};

async function measure(label, tabs) {
  const home = makeHome();
  const big = join(home.dir, "big.md");
  writeFileSync(big, bigText);
  const session = await startSession(home);
  try {
    await seedSession(session, { version: 1, theme: "light", activeIndex: tabs(big).length - 1, tabs: tabs(big) });
    const ready = await waitFor(async () => {
      try {
        return await session.eval(`return document.querySelector('[data-testid="source-editor"]')?.value.length > 90000;`);
      } catch {
        return false;
      }
    }, 60000, 200);
    if (!ready.value) throw new Error("the draft did not open");
    // Let the first writes after the open (the clean file's text among them) pass.
    await sleep(3000);
    await session.eval(probeScript);
    for (let i = 0; i < edits; i += 1) {
      await session.eval(editScript);
      await sleep(400);
    }
    const { writes, sent } = await session.eval("return { writes: window.__writes, sent: window.__sent };");
    const row = (kind) => {
      const ms = writes.filter((write) => write.kind === kind).map((write) => write.ms);
      const chars = sent[kind];
      return `${kind} write: median ${median(ms).toFixed(2)} ms, p95 ${p95(ms).toFixed(2)} ms over ${ms.length}; ` +
        `${Math.round(median(chars) / 1024)} K characters each over ${chars.length}`;
    };
    console.log(`${label}\n  ${row("shell")}\n  ${row("page")}`);
  } finally {
    await session.close();
    home.remove();
  }
}

await measure("100 KB unsaved document", () => [
  { id: "draft", path: null, markdown: draftText, savedMarkdown: "", mode: "source" },
]);
await measure("100 KB unsaved document beside a clean 3 MB file", (big) => [
  { id: "big", path: big, markdown: "", savedMarkdown: "", mode: "source" },
  { id: "draft", path: null, markdown: draftText, savedMarkdown: "", mode: "source" },
]);
