// The corpus round trip in Chromium: every document opens byte-identical and clean;
// after one typed character every line outside that block is kept and the page renders
// the same apart from the character.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startServer } from "./harness.mjs";
import { loadCorpus, openRoundTripPage, roundTrip } from "./roundtrip.mjs";

// What the editor's document model cannot hold, so an edited block renders otherwise:
// strong emphasis directly inside strong emphasis, and a code span over several lines
// that the editor reads as text broken at each line.
const cannotHold = new Set(["Code spans #83", "Emphasis #96", "Emphasis #97"]);

const pages = 3;
let server;
let corpus;

before(async () => {
  server = await startServer();
  corpus = await loadCorpus();
});

after(async () => {
  await server?.stop();
});

/** Runs the round trip over `docs` on a few pages at once; resolves with one result per document. */
async function runAll(docs) {
  const results = new Array(docs.length);
  let next = 0;
  const worker = async () => {
    const { page, errors, close } = await openRoundTripPage(server.origin);
    try {
      while (next < docs.length) {
        const index = next++;
        results[index] = { name: docs[index].name, ...(await roundTrip(page, docs[index].markdown)) };
      }
      // Pictures on the web that the corpus links to cannot load here; any other error counts.
      assert.deepEqual(
        errors.filter((error) => !error.startsWith("Failed to load resource")),
        [],
      );
    } finally {
      await close();
    }
  };
  await Promise.all(Array.from({ length: pages }, worker));
  return results;
}

function failing(results, check) {
  return results.filter((result) => !check(result)).map((result) => result.name);
}

describe("round trip of real Markdown through the formatted editor", () => {
  for (const set of ["files", "examples"]) {
    test(`${set}: byte-identical and clean on open; one typed character changes only its block and its rendering`, async () => {
      const results = await runAll(corpus[set]);
      assert.ok(results.length >= 100);
      assert.deepEqual(failing(results, (r) => r.identicalOnOpen), []);
      assert.deepEqual(failing(results, (r) => !r.edited || r.keptUntouched), []);
      assert.deepEqual(failing(results, (r) => !r.edited || r.rendersSame || cannotHold.has(r.name)), []);
      // Most documents have a paragraph to type in; those must really have been edited.
      assert.ok(results.filter((r) => r.edited).length > results.length / 2);
    });
  }
});
