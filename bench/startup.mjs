// Start-up benchmark: from exec to the window visible and to its content
// painted, interleaved with the peers that are installed (a Qt + QtWebEngine
// Markdown editor, a GTK + WebKitGTK one) and a bare GTK window with a WebKitGTK
// view reaching its first page script (the floor), median of several runs under
// X; then the memory of each program and its helper processes 3 s after start,
// resident (RSS) and proportional (PSS: each shared page divided among the
// processes mapping it, so libraries loaded by several helpers count once).
// Painted: the window below its top quarter (below any native menu or tool
// bar) shows more than a flat background, seen by build/bench/paint_probe.
// Prints figures; asserts nothing.
// Run: xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" node bench/startup.mjs [runs]
import { execFile, execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import {
  appBinary, buildDir, makeHome, launch, findWindows, waitFor, sleep,
} from "../tests/desktop/lib/desktop.mjs";
import { endSession, sessionMembers } from "./sessions.mjs";

const runs = Number(process.argv[2] ?? 7);

function onPath(command) {
  try {
    return execFileSync("sh", ["-c", `command -v ${command}`], { encoding: "utf8" }).trim() || null;
  } catch {
    return null;
  }
}

const probe = join(buildDir, "bench/paint_probe");
const programs = [
  { name: "Penrill", binary: appBinary, skip: 25 },
  { name: "Qt peer (ghostwriter)", binary: onPath("ghostwriter"), env: { QTWEBENGINE_DISABLE_SANDBOX: "1" }, skip: 25 },
  { name: "GTK peer (apostrophe)", binary: onPath("apostrophe"), skip: 25 },
  // The floor's page is one word at its top, and it has no menu.
  { name: "floor (bare GTK + WebKitGTK)", binary: join(buildDir, "bench/bare_webview"), scriptTitle: "floor ready", skip: 0 },
].map((p) => ({ ...p, installed: p.binary !== null && existsSync(p.binary), visible: [], painted: [], script: [], memory: [] }));

/** Resident and proportional KiB of a process. */
function memoryKiB(pid) {
  const field = (text, name) => Number(text.match(new RegExp(`^${name}:\\s+(\\d+)`, "m"))?.[1] ?? 0);
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return { rss: field(rollup, "Rss"), pss: field(rollup, "Pss") };
  } catch {
    return { rss: 0, pss: 0 };
  }
}

/**
 * Resident and proportional KiB of every process of the program's session, by
 * process name: helpers a program starts through a launcher or a double fork
 * are not its children but stay in its session.
 */
function sessionMemory(sid) {
  const into = {};
  for (const pid of sessionMembers(sid)) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      const { rss, pss } = memoryKiB(pid);
      into[name] = { rss: (into[name]?.rss ?? 0) + rss, pss: (into[name]?.pss ?? 0) + pss };
    } catch {}
  }
  return into;
}

/** Milliseconds from `startNs` (process.hrtime, the same clock) until the window shows its content. */
function paintedAfter(window, skip, startNs) {
  return new Promise((resolve) =>
    execFile(probe, [window, String(skip), "20000"], { encoding: "utf8" }, (error, stdout) =>
      resolve(error ? null : Number(BigInt(stdout.trim()) - startNs) / 1e6),
    ),
  );
}

async function measure(program) {
  const home = makeHome();
  const start = performance.now();
  const startNs = process.hrtime.bigint();
  // setsid execs in place (a spawned child leads no process group), so the
  // program keeps the pid and leads a session of its own.
  const app = launch("setsid", { ...home.env, HOME: home.dir, ...program.env }, [program.binary]);
  try {
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 20000, 5);
    if (!shown.value) throw new Error("no window");
    program.visible.push(performance.now() - start);
    const painted = paintedAfter(shown.value, program.skip, startNs);
    if (program.scriptTitle) {
      await waitFor(() => findWindows(app.pid, program.scriptTitle, { visible: true }).length > 0, 20000, 5);
      program.script.push(performance.now() - start);
    }
    const paintedMs = await painted;
    if (paintedMs === null) throw new Error("never painted");
    program.painted.push(paintedMs);
    await sleep(3000);
    program.memory.push(sessionMemory(app.pid));
  } finally {
    await endSession(app, home);
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (kib) => (kib / 1024).toFixed(0);

console.log(`load at start: ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
for (let run = 0; run < runs; ++run)
  for (const program of programs) {
    if (!program.installed) continue;
    try {
      await measure(program);
    } catch (failure) {
      console.log(`${program.name}: run ${run + 1} failed: ${failure.message}`);
    }
  }

console.log(`Start-up, median of ${runs} interleaved runs; memory 3 s after start (every process of its session, median of the totals)`);
console.log("| program | window visible | content painted | first page script | RSS | PSS | per process RSS / PSS (MiB) |");
console.log("|---|---|---|---|---|---|---|");
const ms = (xs) => (xs.length ? `${median(xs).toFixed(0)} ms` : "");
const list = (xs) => xs.map((x) => x.toFixed(0)).join(" ");
for (const program of programs) {
  if (!program.installed) {
    console.log(`| ${program.name} | not installed | | | | | |`);
    continue;
  }
  if (program.visible.length === 0) continue;
  const total = (kind) => mib(median(program.memory.map((m) => Object.values(m).reduce((a, b) => a + b[kind], 0))));
  const names = [...new Set(program.memory.flatMap((m) => Object.keys(m)))];
  const of = (n, kind) => mib(median(program.memory.map((m) => m[n]?.[kind] ?? 0)));
  const per = names.map((n) => `${n} ${of(n, "rss")} / ${of(n, "pss")}`).join(", ");
  console.log(
    `| ${program.name} | ${ms(program.visible)} | ${ms(program.painted)} | ${ms(program.script)} | ${total("rss")} MiB | ${total("pss")} MiB | ${per} |`,
  );
  console.log(`|  runs | ${list(program.visible)} | ${list(program.painted)} | ${list(program.script)} | | | |`);
}
console.log(`load at end: ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
