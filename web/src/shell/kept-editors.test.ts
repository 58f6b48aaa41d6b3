import { expect, test } from "vitest";
import { keptEditorCount, keptEditorIds, keptTextLength } from "./kept-editors";
import { createTab, type TabMode } from "./store";

const tab = (id: string, mode: TabMode = "rich", length = 10) => createTab({ id, mode, markdown: "x".repeat(length) });
const tabs = ["a", "b", "c", "d", "e", "f"].map((id) => tab(id));

// [what, previous, tabs, active, kept]
const cases: Array<[string, string[], ReturnType<typeof tab>[], string | null, string[]]> = [
  ["the shown tab comes first", ["a", "b"], tabs, "b", ["b", "a"]],
  ["a new tab joins in front", ["a", "b"], tabs, "c", ["c", "a", "b"]],
  ["the least recently shown go past the count", ["a", "b", "c", "d"], tabs, "e", ["e", "a", "b", "c"]],
  ["closed tabs drop out", ["a", "b", "c"], tabs.filter((t) => t.id !== "b"), "a", ["a", "c"]],
  ["a tab in the source view keeps no editor", ["a", "b"], [tab("a", "source"), tab("b")], "a", ["b"]],
  ["no tab shown", ["a", "b"], tabs, null, ["a", "b"]],
  [
    "hidden editors stay within the text they may hold",
    ["a", "b", "c"],
    [tab("a"), tab("b", "rich", keptTextLength - 5), tab("c", "rich", 10), tab("d", "rich", keptTextLength * 2)],
    "d",
    ["d", "a"],
  ],
];

test.each(cases)("%s", (_what, previous, open, active, kept) => {
  expect(keptEditorIds(previous, open, active)).toEqual(kept);
});

test("never more than the count, the shown one included", () => {
  const many = Array.from({ length: 10 }, (_, i) => tab(`t${i}`));
  let kept: string[] = [];
  for (const each of many) kept = keptEditorIds(kept, many, each.id);
  expect(kept).toEqual(["t9", "t8", "t7", "t6"].slice(0, keptEditorCount));
});
