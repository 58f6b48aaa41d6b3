// @vitest-environment node
/// <reference types="node" />
import { readFileSync, readdirSync } from "node:fs";
import { afterEach, describe, expect, test, vi } from "vitest";
import { EditMap as LibraryEditMap } from "micromark-util-edit-map";
import type { Event } from "micromark-util-types";
import { EditMap } from "./edit-map";
import { parseMarkdown } from "./blank-lines";
// @ts-expect-error The bench's document maker is plain JavaScript.
import { mixedMarkdown } from "../../../bench/editor/documents.mjs";

afterEach(() => {
  vi.restoreAllMocks();
});

/** Stand-in events: only their identity matters to an edit map. */
const events = (names: string): Event[] => [...names].map((name) => [name] as unknown as Event);
const names = (list: Event[]): string => list.map((event) => event[0]).join("");

type Edit = ["add" | "addBefore", number, number, string];

/** Applies `edits` to `text`'s events with `Map`, as names again. */
function applied(Map: typeof EditMap | typeof LibraryEditMap, text: string, edits: Edit[]): string {
  const list = events(text);
  const map = new Map();
  for (const [kind, at, remove, add] of edits) map[kind](at, remove, events(add));
  map.consume(list);
  return names(list);
}

describe("edits", () => {
  test.each<[string, string, Edit[], string]>([
    ["nothing", "abcdef", [], "abcdef"],
    ["an insertion at the end", "abcdef", [["add", 6, 0, "XY"]], "abcdefXY"],
    ["a removal in the middle", "abcdef", [["add", 2, 2, ""]], "abef"],
    ["changes given out of order", "abcdef", [["add", 4, 1, "Y"], ["add", 1, 0, "X"]], "aXbcdYf"],
    ["two additions at one place, in order", "abcdef", [["add", 3, 0, "X"], ["add", 3, 1, "Y"]], "abcXYef"],
    ["an addition put before an earlier one", "abcdef", [["add", 3, 0, "X"], ["addBefore", 3, 0, "Y"]], "abcYXdef"],
    // The next change's events stay: each change removes only up to where the next one starts.
    ["a removal reaching past the next change", "abcdef", [["add", 1, 3, "X"], ["add", 2, 0, "Y"]], "aXYcdef"],
    ["the first event replaced", "abcdef", [["add", 0, 1, "Z"]], "Zbcdef"],
  ])("%s", (_name, text, edits, expected) => {
    expect(applied(EditMap, text, edits)).toBe(expected);
    expect(applied(LibraryEditMap, text, edits)).toBe(expected);
  });
});

const corpus = new URL("../../tests/corpus/", import.meta.url);
const files = (folder: string) =>
  readdirSync(new URL(folder, corpus))
    .filter((name) => name.endsWith(".md"))
    .map((name) => readFileSync(new URL(`${folder}/${name}`, corpus), "utf8"));
const examples = (JSON.parse(readFileSync(new URL("examples.json", corpus), "utf8")) as { markdown: string }[]).map(
  (example) => example.markdown,
);

test("every edit the parser makes on the corpus leaves the same events as the library's edit map", () => {
  const consume = EditMap.prototype.consume;
  let checked = 0;
  const differing: string[] = [];
  vi.spyOn(EditMap.prototype, "consume").mockImplementation(function (this: EditMap, list: Event[]) {
    const theirs = new LibraryEditMap();
    for (const [at, remove, add] of (this as unknown as { map: [number, number, Event[]][] }).map) {
      theirs.add(at, remove, [...add]);
    }
    const expected = list.slice();
    theirs.consume(expected);
    consume.call(this, list);
    checked++;
    if (list.length !== expected.length || list.some((event, i) => event !== expected[i])) differing.push(names(list));
  });
  for (const text of [...files("own"), ...files("npm"), ...examples, mixedMarkdown(30 * 1024)]) parseMarkdown(text);
  expect(checked).toBeGreaterThan(1000);
  expect(differing).toEqual([]);
}, 120_000);
