// Drives the real editor window under X: launching, finding windows with
// xdotool, screenshots, and a small WebDriver client for WebKitWebDriver.
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import net from "node:net";

const root = resolve(import.meta.dirname, "../../..");
export const buildDir = process.env.PENRILL_BUILD ?? join(root, "build");
export const appBinary = join(buildDir, "native/app/penrill");
export const testHostBinary = join(buildDir, "native/app/penrill-test-host");
export const dragSourceBinary = join(buildDir, "tests/desktop/penrill-drag-source");

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A page expression for the first drawn diagram's SVG (in its figure's shadow root) inside `within`. */
export const drawnDiagramSvg = (within = "") =>
  `document.querySelector("${within ? within + " " : ""}.mermaid-figure .mermaid-drawing")?.shadowRoot?.querySelector("svg")`;

/** A private home for one run: page storage and caches never touch the user's. */
export function makeHome() {
  const dir = mkdtempSync(join(tmpdir(), "penrill-desktop-"));
  for (const sub of ["data", "cache", "config"]) mkdirSync(join(dir, sub));
  return {
    dir,
    env: { XDG_DATA_HOME: join(dir, "data"), XDG_CACHE_HOME: join(dir, "cache"), XDG_CONFIG_HOME: join(dir, "config") },
    // The app's helper processes may still be finishing their caches.
    remove: () => {
      try {
        rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {}
    },
  };
}

/** Starts a binary with extra environment; returns the child process. */
export function launch(binary, env = {}, args = []) {
  const child = spawn(binary, args, { env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "pipe"] });
  child.stderrText = "";
  child.stderr.on("data", (d) => (child.stderrText += d));
  child.exited = new Promise((r) => child.on("exit", (code, signal) => r({ code, signal })));
  return child;
}

export async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  await Promise.race([child.exited, sleep(3000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
}

export function xdotool(args) {
  try {
    return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
  } catch {
    return "";
  }
}

/**
 * Ids of the process's top-level windows titled `name` (any title when null),
 * mapped ones only when `visible`. The page retitles the window once it runs.
 */
export function findWindows(pid, name, { visible = false } = {}) {
  const args = ["search", "--all", "--pid", String(pid)];
  if (visible) args.push("--onlyvisible");
  args.push("--name", name === null ? "" : `^${name}$`);
  return xdotool(args).split("\n").filter(Boolean);
}

/** The title of a window. */
export function windowTitle(id) {
  return xdotool(["getwindowname", id]);
}

export async function waitFor(check, timeoutMs, stepMs = 25) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return { value, elapsed: Date.now() - start };
    if (Date.now() - start > timeoutMs) return { value: null, elapsed: Date.now() - start };
    await sleep(stepMs);
  }
}

export function windowGeometry(id) {
  const out = xdotool(["getwindowgeometry", "--shell", id]);
  return Object.fromEntries(out.split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
}

/** Captures a window to PNG and returns its path. */
export function screenshot(id, path) {
  execFileSync("import", ["-window", id, path]);
  return path;
}

/** The colour of one pixel as "r,g,b". */
export function pixel(path, x, y) {
  const text = execFileSync("convert", [path, "-format", `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, "info:"], { encoding: "utf8" });
  return text.trim();
}

export function colourCount(path) {
  return Number(execFileSync("identify", ["-format", "%k", path], { encoding: "utf8" }).trim());
}

async function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
    server.on("error", reject);
  });
}

function descendants(pid) {
  let children = [];
  try {
    children = execFileSync("pgrep", ["-P", String(pid)], { encoding: "utf8" }).split("\n").filter(Boolean).map(Number);
  } catch {}
  return children.flatMap((child) => [child, ...descendants(child)]);
}

/** A WebDriver session on the test host, with its own WebKitWebDriver. */
export async function startSession(home, extraEnv = {}) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, ...home.env, ...extraEnv },
    stdio: "ignore",
  });
  const base = `http://127.0.0.1:${port}`;
  const ready = await waitFor(async () => {
    try {
      return (await fetch(`${base}/status`)).ok;
    } catch {
      return false;
    }
  }, 10000, 100);
  if (!ready.value) throw new Error("WebKitWebDriver did not start");

  const call = async (method, path, body) => {
    const res = await fetch(`${base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  const created = await call("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: testHostBinary, args: ["--automation"] } } },
  });
  const id = created.sessionId;
  return {
    /** Runs an async script: the last argument is the callback. */
    run: (script, args = []) => call("POST", `/session/${id}/execute/async`, { script, args }),
    eval: (script, args = []) => call("POST", `/session/${id}/execute/sync`, { script, args }),
    /** How long an async script may run before WebDriver gives up (30 s unless set). */
    scriptTimeout: (ms) => call("POST", `/session/${id}/timeouts`, { script: ms }),
    title: () => call("GET", `/session/${id}/title`),
    async click(selector) {
      const found = await call("POST", `/session/${id}/element`, { using: "css selector", value: selector });
      const element = Object.values(found)[0];
      return call("POST", `/session/${id}/element/${element}/click`, {});
    },
    url: () => call("GET", `/session/${id}/url`),
    /** Runs the next scripts in the page's frame number `index`, or back in the top frame with null. */
    frame: (index) => call("POST", `/session/${id}/frame`, { id: index }),
    /** The process ids of the editor and every process it started (its web engine's). */
    appProcesses: () => descendants(driver.pid),
    async close() {
      // Taken first: a session that ended with a crashed page can leave the editor
      // running, and its window would take the next test's keys.
      const started = descendants(driver.pid);
      try {
        await call("DELETE", `/session/${id}`);
      } finally {
        driver.kill("SIGTERM");
        const alive = (pid) => {
          try {
            process.kill(pid, 0);
            return true;
          } catch {
            return false;
          }
        };
        await waitFor(() => !started.some(alive), 3000, 100);
        for (const pid of started.filter(alive)) process.kill(pid, "SIGKILL");
      }
    },
  };
}

/** The visible window of the editor started by a WebDriver session. */
export async function editorWindow() {
  const found = await waitFor(() => xdotool(["search", "--onlyvisible", "--classname", "app.corvel.desktop"]).split("\n").filter(Boolean)[0], 10000);
  return found.value;
}

/**
 * Replaces the page's stored session with `record` and reloads: the record is
 * written as the old page goes away, after the app's own last write.
 */
export async function seedSession(session, record) {
  await session.eval(
    `const record = arguments[0];
     // Stamped now, so it is newer than the app's own last record in its data folder.
     const seed = () => localStorage.setItem("corvel.session.v1", JSON.stringify({ ...record, savedAt: Date.now() }));
     addEventListener("pagehide", seed);
     addEventListener("unload", seed);
     setTimeout(() => location.reload(), 0);`,
    [record],
  );
}

/** Reloads the page into a session of one tab showing the file at `path`, read from disk. */
export function openFileTab(session, path, { id = "doc", mode = "rich" } = {}) {
  return seedSession(session, {
    version: 1,
    theme: "light",
    activeIndex: 0,
    tabs: [{ id, path, markdown: "", savedMarkdown: "", mode }],
  });
}

/** Waits for a page script to answer something truthy; while the page reloads, its errors count as not yet. */
export function waitForAnswer(session, script, timeoutMs, stepMs = 100) {
  return waitFor(async () => {
    try {
      return await session.eval(script);
    } catch {
      return null;
    }
  }, timeoutMs, stepMs);
}

/** Polls a page expression until it is truthy, and fails the test when it never is; answers its value. */
export async function until(session, expression, timeoutMs = 15000) {
  const found = await waitForAnswer(session, `return ${expression};`, timeoutMs);
  assert.ok(found.value, `waited for ${expression}`);
  return found.value;
}
