// Idle cost of the window: CPU of the app and every process under it (web
// process, network process) over 10 s while a document is open, its editor
// focused and nothing typed; formatted and source view, light and dark, with
// and without WEBKIT_DISABLE_COMPOSITING_MODE; then the GTK + WebKitGTK peer
// (apostrophe, where installed) with the same document, its editor focused
// after a key. Cases are interleaved across runs and the median is printed.
// Prints figures; asserts nothing.
// Run: PENRILL_BUILD=build xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/idle.mjs [runs]
// DOC_KB sets the document's size (default 4; the page's restyles grow with it).
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, readlinkSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import {
  makeHome, launch, startSession, seedSession, sleep, testHostBinary, waitFor, findWindows, xdotool,
} from "../tests/desktop/lib/desktop.mjs";
import { endSession } from "./sessions.mjs";
import { mixedMarkdown } from "./editor/documents.mjs";

const runs = Number(process.argv[2] ?? 3);
const windowMs = 10000;
// How long the page is left alone after the last key before the measuring window
// opens, so start-up work is over but the caret is still within its blinking time.
const settleMs = Number(process.env.SETTLE_MS ?? 3000);
const clickSettleMs = 6000;
const documentKiB = Number(process.env.DOC_KB ?? 4);
const markdown = mixedMarkdown(documentKiB * 1024);
const ticksPerSecond = 100;

function onPath(command) {
  try {
    return execFileSync("sh", ["-c", `command -v ${command}`], { encoding: "utf8" }).trim() || null;
  } catch {
    return null;
  }
}
const peerBinary = onPath("apostrophe");

const cases = [];
for (const mode of ["rich", "source"])
  for (const theme of ["light", "dark"])
    for (const compositing of [true, false]) cases.push({ mode, theme, compositing });

const peerCases = [true, false].map((compositing) => ({ peer: true, compositing }));

const label = ({ peer, mode, theme, compositing }) =>
  `${peer ? "GTK peer (apostrophe)" : mode === "rich" ? "formatted" : "source"}${theme ? `, ${theme}` : ""}, compositing ${compositing ? "on" : "off"}`;

const compositingEnv = (compositing) => (compositing ? {} : { WEBKIT_DISABLE_COMPOSITING_MODE: "1" });

function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
}

function processes() {
  return readdirSync("/proc").filter((e) => /^\d+$/.test(e)).map(Number);
}

/** The test host started for this home, found by its binary and its data folder. */
function hostPid(home) {
  for (const pid of processes()) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== testHostBinary) continue;
      if (readFileSync(`/proc/${pid}/environ`, "utf8").includes(home.env.XDG_DATA_HOME)) return pid;
    } catch {}
  }
  return null;
}

function tree(root) {
  const all = processes();
  const found = [root];
  for (let i = 0; i < found.length; i++)
    for (const pid of all) {
      try {
        if (parentOf(pid) === found[i]) found.push(pid);
      } catch {}
    }
  return found;
}

/** CPU ticks (user + system) of each process in the tree, by name. */
function ticks(pids) {
  const out = new Map();
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      out.set(name, (out.get(name) ?? 0) + Number(fields[11]) + Number(fields[12]));
    } catch {}
  }
  return out;
}

/** CPU of each process in the tree under `pid` over the measuring window, % of one core by name. */
async function cpuOfTree(pid) {
  const pids = tree(pid);
  const before = ticks(pids);
  await sleep(windowMs);
  const after = ticks(pids);
  const perProcess = {};
  for (const [name, value] of after) perProcess[name] = ((value - (before.get(name) ?? 0)) / ticksPerSecond / (windowMs / 1000)) * 100;
  return perProcess;
}

async function measure(kase) {
  if (kase.peer) return measurePeer(kase);
  const home = makeHome();
  const session = await startSession(home, compositingEnv(kase.compositing));
  try {
    await seedSession(session, {
      version: 1,
      theme: kase.theme,
      activeIndex: 0,
      tabs: [{ id: "idle", path: null, markdown, savedMarkdown: markdown, mode: kase.mode }],
    });
    const selector = kase.mode === "rich" ? ".ProseMirror" : '[data-testid="source-editor"]';
    const ready = await waitFor(async () => {
      try {
        return await session.eval(`return !!document.querySelector(arguments[0]) && document.readyState === "complete";`, [selector]);
      } catch {
        return false;
      }
    }, 30000, 200);
    if (!ready.value) throw new Error("editor did not appear");
    await sleep(1500);
    const pid = hostPid(home);
    if (pid === null) throw new Error("app process not found");
    const window = findWindows(pid, null, { visible: true })[0];
    if (window) xdotool(["windowfocus", "--sync", window]);
    await session.click(selector);
    // The engine renders for a few seconds after a click or a scroll whatever the
    // caret does; a key that changes nothing then wakes the caret, as for the peer.
    await sleep(clickSettleMs);
    xdotool(["key", "End"]);
    await sleep(settleMs);
    return await cpuOfTree(pid);
  } finally {
    await session.close().catch(() => {});
    home.remove();
  }
}

/** The peer with the same document, its text view focused and its caret woken by a key that changes nothing. */
async function measurePeer(kase) {
  const home = makeHome();
  const file = join(home.dir, "idle.md");
  writeFileSync(file, markdown);
  // setsid execs in place, so the peer keeps the pid and leads a session whose
  // members can all be ended: it leaves forked helpers behind when stopped.
  const app = launch("setsid", { ...home.env, HOME: home.dir, ...compositingEnv(kase.compositing) }, [peerBinary, file]);
  try {
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 30000, 100);
    if (!shown.value) throw new Error("no window");
    await sleep(1500 + 2 * documentKiB);
    xdotool(["windowfocus", "--sync", shown.value]);
    xdotool(["key", "End"]);
    await sleep(settleMs);
    return await cpuOfTree(app.pid);
  } finally {
    await endSession(app, home);
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
if (peerBinary) cases.push(...peerCases);
else console.log("GTK peer (apostrophe): not installed");
const results = cases.map(() => []);
console.log(`load at start: ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
for (let run = 0; run < runs; run++)
  for (const [i, kase] of cases.entries()) {
    try {
      results[i].push(await measure(kase));
    } catch (failure) {
      console.log(`${label(kase)}: not measured: ${failure.message}`);
    }
  }
console.log(
  `CPU while idle, % of one core over ${windowMs / 1000} s, median of ${runs}, ${documentKiB} KB document (settled ${settleMs} ms after a key that wakes the caret)`,
);
console.log("| case | total | per process | runs (total) |");
console.log("|---|---|---|---|");
for (const [i, kase] of cases.entries()) {
  if (results[i].length === 0) continue;
  const totals = results[i].map((r) => Object.values(r).reduce((a, b) => a + b, 0));
  const names = [...new Set(results[i].flatMap((r) => Object.keys(r)))];
  const per = names.map((n) => `${n} ${median(results[i].map((r) => r[n] ?? 0)).toFixed(1)}`).join(", ");
  console.log(`| ${label(kase)} | ${median(totals).toFixed(1)} % | ${per} | ${totals.map((t) => t.toFixed(1)).join(" ")} |`);
}
console.log(`load at end: ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
