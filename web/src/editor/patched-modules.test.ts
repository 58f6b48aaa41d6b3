import { expect, test } from "vitest";
import { patchFaults } from "../../patched-modules";

const view = "/w/node_modules/prosemirror-view/dist/index.js";
const user = "/w/src/editor/child-update.ts";
const editMap = "/w/node_modules/micromark-util-edit-map/index.js";
const tokenizer = "/w/node_modules/micromark/lib/create-tokenizer.js";
const marked = (id: string) =>
  id === view ? "x // penrill-patch: child-update-hooks" : id === editMap ? "y // penrill-patch: edit-map-tail" : "";

test.each<[string, string[], (id: string) => string, string[]]>([
  ["both patched modules with their users", [user, view, tokenizer, editMap], marked, []],
  ["no user and no patched module", ["/w/src/main.tsx"], marked, []],
  ["a module installed without its patch", [user, view], () => "", [`${view} is in the bundle without its patch`]],
  ["a user whose patched module went elsewhere", [tokenizer], marked, ["micromark-util-edit-map is not in the bundle as its own module"]],
])("%s", (_name, ids, codeOf, expected) => {
  const faults = patchFaults(ids, codeOf);
  expect(faults).toHaveLength(expected.length);
  expected.forEach((start, i) => expect(faults[i]).toContain(start));
});
