import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { blinkForMs, blinkPhaseMs, startCaretBlink } from "./caret-blink";

let stop: () => void = () => {};
const caret = () => document.documentElement.dataset.caret;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  stop();
  vi.useRealTimers();
});

const type = () => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));

test("starts shown and still, blinks while the user is at work, then rests shown until the next input", () => {
  stop = startCaretBlink();
  expect(caret()).toBe("on");
  // Focus and selection set by the page itself at start-up wake nothing.
  document.dispatchEvent(new Event("focusin"));
  document.dispatchEvent(new Event("selectionchange"));
  expect(vi.getTimerCount()).toBe(0);

  type();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(caret()).toBe("off");
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(caret()).toBe("on");

  vi.advanceTimersByTime(blinkForMs);
  expect(caret()).toBe("on");
  // Resting means no timer is left to wake the page.
  expect(vi.getTimerCount()).toBe(0);

  document.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
  expect(caret()).toBe("on");
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(caret()).toBe("off");
});

test.each([
  ["keydown", () => document.body.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true }))],
  ["pointerdown", () => document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }))],
  ["input", () => document.body.dispatchEvent(new Event("input", { bubbles: true }))],
])("%s shows the caret at once and restarts the blinking time", (_name, fire) => {
  stop = startCaretBlink();
  type();
  vi.advanceTimersByTime(blinkForMs - blinkPhaseMs);
  fire();
  expect(caret()).toBe("on");
  vi.advanceTimersByTime(blinkForMs - blinkPhaseMs);
  // Still blinking: the quiet time counts from the last input.
  expect(vi.getTimerCount()).toBeGreaterThan(0);
});

test("leaving the window rests the caret; stopping removes every trace", () => {
  stop = startCaretBlink(document.documentElement, { timesNativeCaret: true });
  expect(document.documentElement.dataset.nativeCaret).toBe("timed");
  type();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(caret()).toBe("off");
  window.dispatchEvent(new Event("blur"));
  expect(caret()).toBe("on");
  stop();
  expect(caret()).toBeUndefined();
  expect(document.documentElement.dataset.nativeCaret).toBeUndefined();
  expect(vi.getTimerCount()).toBe(0);
  document.dispatchEvent(new KeyboardEvent("keydown"));
  expect(vi.getTimerCount()).toBe(0);
});
