// Serves the built front end on loopback and drives Debian's Chromium against it.
import { createServer } from "node:http";
import { mkdtemp, readFile, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

/** Absolute path of the built front end that the tests serve. */
export const distDir = resolve(fileURLToPath(new URL("../../dist", import.meta.url)));

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
};

async function fileFor(urlPath) {
  const decoded = decodeURIComponent(urlPath.split(/[?#]/)[0]);
  const candidate = normalize(join(distDir, decoded));
  if (candidate !== distDir && !candidate.startsWith(distDir + sep)) return null;
  try {
    const info = await stat(candidate);
    if (info.isFile()) return candidate;
  } catch {
    // Unknown paths fall back to the entry page, as the desktop shell does.
  }
  return join(distDir, "index.html");
}

/** Starts a static server for dist on 127.0.0.1 at a random port; resolves with its origin and a stop function. */
export async function startServer() {
  const server = createServer(async (request, response) => {
    const path = await fileFor(request.url ?? "/");
    if (!path) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await readFile(path);
      response.writeHead(200, { "Content-Type": contentTypes[extname(path)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    stop: () => new Promise((done) => server.close(done)),
  };
}

/**
 * Launches headless Chromium with a throwaway profile and opens one page;
 * resolves with the page, the console errors and page errors it collects, and a close function.
 */
export async function openBrowserPage(options = {}) {
  const profile = await mkdtemp(join(tmpdir(), "penrill-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1100, height: 760 },
    colorScheme: options.colorScheme ?? "light",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error" && !/favicon\.png/.test(message.location().url ?? "")) {
      errors.push(message.text());
    }
  });
  return {
    page,
    errors,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
