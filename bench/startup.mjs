// Start-up benchmark: from exec to the window visible with the page painted,
// median of several runs under X, then the resident memory of the app and its
// WebKit processes 3 s later. Prints figures; asserts nothing.
// Run: xvfb-run -a -s "-screen 0 1600x1200x24" node bench/startup.mjs [runs]
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import {
  appBinary, makeHome, launch, stop, findWindows, waitFor, screenshot, colourCount, sleep,
} from "../tests/desktop/lib/desktop.mjs";

const runs = Number(process.argv[2] ?? 7);

function childrenOf(pid) {
  const kids = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) kids.push(Number(entry));
    } catch {}
  }
  return kids;
}

function residentKiB(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

function treeResident(pid) {
  let total = residentKiB(pid);
  const names = [];
  for (const kid of childrenOf(pid)) {
    total += treeResident(kid).kib;
    names.push(readFileSync(`/proc/${kid}/comm`, "utf8").trim());
  }
  return { kib: total, names };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const visible = [];
const painted = [];
const memory = [];
for (let i = 0; i < runs; ++i) {
  const home = makeHome();
  const start = performance.now();
  const app = launch(appBinary, home.env);
  const shown = await waitFor(() => findWindows(app.pid, null, { visible: true })[0], 15000, 5);
  visible.push(performance.now() - start);
  // Painted: the window shows more than its flat background.
  await waitFor(() => colourCount(screenshot(shown.value, join(home.dir, "s.png"))) > 8, 15000, 10);
  painted.push(performance.now() - start);
  await sleep(3000);
  memory.push(treeResident(app.pid));
  await stop(app);
  home.remove();
}
console.log(`start-up over ${runs} runs (median): window visible ${median(visible).toFixed(0)} ms, page painted ${median(painted).toFixed(0)} ms`);
console.log(`runs, visible ms: ${visible.map((x) => x.toFixed(0)).join(" ")}`);
const mem = memory.map((m) => m.kib / 1024);
console.log(`resident memory 3 s after start (app + ${memory[0].names.join(", ")}): median ${median(mem).toFixed(1)} MiB`);
