/**
 * The parse of a long text on open, spread over workers: on one thread a
 * megabyte takes seconds. Short texts, and pages where workers cannot run,
 * are parsed here.
 */
import type { Root } from "mdast";
import { parseSplit } from "./split-parse";
import { layoutParseText } from "./source-layout";

/** Below this many characters a text is parsed here: starting workers would cost more than it saves. */
export const splitFrom = 200 * 1024;

function workerCount(): number {
  const cores = typeof navigator === "undefined" ? 1 : navigator.hardwareConcurrency || 1;
  return Math.max(1, Math.min(4, cores - 1));
}

/** Parses `text` in pieces, each in its own worker; rejects when a worker fails. */
async function parseInWorkers(text: string, count: number): Promise<Root> {
  const workers: Worker[] = [];
  let next = 0;
  try {
    return await parseSplit(text, count, (piece) => {
      if (workers.length < count) workers.push(new Worker(new URL("./parse-worker.ts", import.meta.url), { type: "module" }));
      const worker = workers[next++ % workers.length];
      const id = next;
      return new Promise<Root>((resolve, reject) => {
        const done = (event: MessageEvent<{ id: number; tree: Root }>) => {
          if (event.data.id !== id) return;
          worker.removeEventListener("message", done);
          resolve(event.data.tree);
        };
        worker.addEventListener("message", done);
        worker.addEventListener("error", (event) => reject(new Error(event.message || "parse worker failed")), { once: true });
        worker.postMessage({ id, text: piece });
      });
    });
  } finally {
    for (const worker of workers) worker.terminate();
  }
}

/**
 * The parse `layoutSource(source)` would make, made ahead over workers for a long text;
 * undefined where the layout should parse for itself.
 */
export async function parseForOpen(source: string): Promise<Root | undefined> {
  if (source.length < splitFrom || typeof Worker === "undefined") return undefined;
  const count = workerCount();
  if (count < 2) return undefined;
  try {
    return await parseInWorkers(layoutParseText(source), count);
  } catch {
    return undefined;
  }
}
