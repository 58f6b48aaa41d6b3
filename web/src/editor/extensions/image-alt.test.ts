import { expect, test } from "vitest";
import { altToWrite, ratioFromAlt } from "./image-alt";

test.each([
  ["a description is kept while the size is unchanged", "A cat", 1, "A cat"],
  ["an empty alt stays empty", "", 1, ""],
  ["a written ratio is kept as written", "0.5", 0.5, "0.5"],
  ["a resized image writes its new ratio", "A cat", 0.75, "0.75"],
  ["a ratio alt that was resized writes the new one", "1.00", 0.4, "0.40"],
])("%s", (_name, alt, ratio, expected) => {
  expect(altToWrite(alt, ratio)).toBe(expected);
});

test.each([
  ["", 1],
  ["0", 1],
  ["words", 1],
  ["0.5", 0.5],
])("ratioFromAlt(%j) is %s", (alt, expected) => {
  expect(ratioFromAlt(alt)).toBe(expected);
});
