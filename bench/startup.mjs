// Start-up benchmark: from exec to the window visible and to its content
// painted, interleaved with the peers that are installed (a Qt + QtWebEngine
// Markdown editor, a GTK + WebKitGTK one) and a bare GTK window with a WebKitGTK
// view reaching its first page script (the floor), median of several runs under
// X; then the resident memory of each program and its helper processes 3 s
// after start. Prints figures; asserts nothing.
// Run: xvfb-run -a -s "-screen 0 1600x1200x24" node bench/startup.mjs [runs]
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import {
  appBinary, buildDir, makeHome, launch, stop, findWindows, waitFor, screenshot, colourCount, sleep,
} from "../tests/desktop/lib/desktop.mjs";

const runs = Number(process.argv[2] ?? 7);

function onPath(command) {
  try {
    return execFileSync("sh", ["-c", `command -v ${command}`], { encoding: "utf8" }).trim() || null;
  } catch {
    return null;
  }
}

const programs = [
  { name: "Penrill", binary: appBinary },
  { name: "Qt peer (ghostwriter)", binary: onPath("ghostwriter"), env: { QTWEBENGINE_DISABLE_SANDBOX: "1" } },
  { name: "GTK peer (apostrophe)", binary: onPath("apostrophe") },
  { name: "floor (bare GTK + WebKitGTK)", binary: join(buildDir, "bench/bare_webview"), scriptTitle: "floor ready" },
].map((p) => ({ ...p, installed: p.binary !== null && existsSync(p.binary), visible: [], painted: [], memory: [] }));

/** Ids of every process in the session `sid` (the program runs as its session's leader). */
function sessionMembers(sid) {
  const members = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // Fields after the command: state, ppid, pgrp, session.
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[3]) === sid) members.push(Number(entry));
    } catch {}
  }
  return members;
}

function residentKiB(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

/**
 * Resident KiB of every process of the program's session, by process name:
 * helpers a program starts through a launcher or a double fork are not its
 * children but stay in its session.
 */
function sessionResident(sid) {
  const into = {};
  for (const pid of sessionMembers(sid)) {
    try {
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      into[name] = (into[name] ?? 0) + residentKiB(pid);
    } catch {}
  }
  return into;
}

async function measure(program) {
  const home = makeHome();
  const start = performance.now();
  // setsid execs in place (a spawned child leads no process group), so the
  // program keeps the pid and leads a session of its own.
  const app = launch("setsid", { ...home.env, HOME: home.dir, ...program.env }, [program.binary]);
  try {
    const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 20000, 5);
    if (!shown.value) throw new Error("no window");
    program.visible.push(performance.now() - start);
    const ready = program.scriptTitle
      ? () => findWindows(app.pid, program.scriptTitle, { visible: true }).length > 0
      : // Painted: the window shows more than its flat background.
        () => colourCount(screenshot(shown.value, join(home.dir, "s.png"))) > 8;
    await waitFor(ready, 20000, 10);
    program.painted.push(performance.now() - start);
    await sleep(3000);
    program.memory.push(sessionResident(app.pid));
  } finally {
    await stop(app);
    // Helpers a program leaves behind would hold our pipes open and skew the next runs.
    for (const pid of sessionMembers(app.pid)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    home.remove();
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
console.log("| program | window visible | content painted (floor: first page script) | resident memory | per process (MiB) |");
console.log("|---|---|---|---|---|");
for (const program of programs) {
  if (!program.installed) {
    console.log(`| ${program.name} | not installed | | | |`);
    continue;
  }
  if (program.visible.length === 0) continue;
  const totals = program.memory.map((m) => Object.values(m).reduce((a, b) => a + b, 0));
  const names = [...new Set(program.memory.flatMap((m) => Object.keys(m)))];
  const per = names.map((n) => `${n} ${mib(median(program.memory.map((m) => m[n] ?? 0)))}`).join(", ");
  console.log(
    `| ${program.name} | ${median(program.visible).toFixed(0)} ms | ${median(program.painted).toFixed(0)} ms | ${mib(median(totals))} MiB | ${per} |`,
  );
  console.log(`|  runs | ${program.visible.map((x) => x.toFixed(0)).join(" ")} | ${program.painted.map((x) => x.toFixed(0)).join(" ")} | | |`);
}
console.log(`load at end: ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
