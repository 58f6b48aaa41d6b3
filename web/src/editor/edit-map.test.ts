// @vitest-environment node
/// <reference types="node" />
// The library's edit batch, as this program's patch (patches/micromark-util-edit-map+*.patch) leaves it.
import { readFileSync, readdirSync } from "node:fs";
import { afterEach, describe, expect, test, vi } from "vitest";
import { EditMap } from "micromark-util-edit-map";
import type { Event } from "micromark-util-types";
import { parseMarkdown } from "./blank-lines";
// @ts-expect-error The bench's document maker is plain JavaScript.
import { mixedMarkdown } from "../../../bench/editor/documents.mjs";

afterEach(() => {
  vi.restoreAllMocks();
});

/** Stand-in events: only their identity matters to an edit map. */
const events = (names: string): Event[] => [...names].map((name) => [name] as unknown as Event);
const names = (list: Event[]): string => list.map((event) => event[0]).join("");

type Change = [at: number, remove: number, add: Event[]];
type Edit = ["add" | "addBefore", number, number, string];

/** The library's own consume before the patch: each change's tail and the head copied whole. */
function consumedWhole(changes: readonly Change[], events: Event[]): void {
  const map = [...changes].sort((a, b) => a[0] - b[0]);
  const pieces: Event[][] = [];
  for (let index = map.length - 1; index >= 0; index--) {
    pieces.push(events.slice(map[index][0] + map[index][1]), map[index][2]);
    events.length = map[index][0];
  }
  pieces.push(events.slice());
  events.length = 0;
  for (let piece = pieces.pop(); piece; piece = pieces.pop()) events.push(...piece);
}

/** Applies `edits` to `text`'s events, as names again: by the edit map, and by the whole-list consume. */
function applied(text: string, edits: Edit[]): [string, string] {
  const list = events(text);
  const map = new EditMap();
  for (const [kind, at, remove, add] of edits) map[kind](at, remove, events(add));
  const whole = list.slice();
  consumedWhole((map as unknown as { map: Change[] }).map, whole);
  map.consume(list);
  return [names(list), names(whole)];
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
    expect(applied(text, edits)).toEqual([expected, expected]);
  });

  test("only the events from the first change on are read", () => {
    const list = Array.from({ length: 100_000 }, (_, i) => [String(i)] as unknown as Event);
    let reads = 0;
    const counted = new Proxy(list, {
      get(target, key, receiver) {
        if (typeof key === "string" && /^\d+$/.test(key)) reads++;
        return Reflect.get(target, key, receiver);
      },
    });
    const map = new EditMap();
    map.add(99_990, 2, events("XY"));
    map.consume(counted);
    expect(list.length).toBe(100_000);
    expect(list.slice(99_989, 99_993).map((event) => event[0])).toEqual(["99989", "X", "Y", "99992"]);
    // The whole-list copy read every event; the tail is ten.
    expect(reads).toBeLessThan(100);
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

test("every edit the parser makes on the corpus leaves the same events as the whole-list consume", () => {
  const consume = EditMap.prototype.consume;
  let checked = 0;
  const differing: string[] = [];
  vi.spyOn(EditMap.prototype, "consume").mockImplementation(function (this: EditMap, list: Event[]) {
    const expected = list.slice();
    consumedWhole((this as unknown as { map: Change[] }).map, expected);
    consume.call(this, list);
    checked++;
    if (list.length !== expected.length || list.some((event, i) => event !== expected[i])) differing.push(names(list));
  });
  for (const text of [...files("own"), ...files("npm"), ...examples, mixedMarkdown(30 * 1024)]) parseMarkdown(text);
  expect(checked).toBeGreaterThan(1000);
  expect(differing).toEqual([]);
}, 120_000);
