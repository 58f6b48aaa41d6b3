import { expect, test } from "vitest";
import { fromTextAreaOffset, toTextAreaOffset } from "./line-breaks";

// [text, offset in the text, offset in its text-area form]
const offsets: Array<[string, number, number]> = [
  ["a\nb", 2, 2],
  ["a\r\nb", 0, 0],
  ["a\r\nb", 1, 1],
  ["a\r\nb", 3, 2],
  ["a\r\nb\r\nc", 6, 4],
  ["mixed\nends\r\nhere", 12, 11],
  ["ends\r\n", 6, 5],
];

test.each(offsets)("offsets of %j: %i in the text is %i in the text area, and back", (text, offset, shown) => {
  expect(toTextAreaOffset(text, offset)).toBe(shown);
  expect(fromTextAreaOffset(text, shown)).toBe(offset);
});

test("an offset between CR and LF is the line's end in the text area", () => {
  expect(toTextAreaOffset("a\r\nb", 2)).toBe(1);
});
