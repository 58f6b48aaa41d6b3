import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { blinkForMs, blinkPhaseMs, caretOffAttribute, startCaretBlink } from "./caret-blink";

let stop: () => void = () => {};

// The DOM the editors draw their carets in: a formatted editor with a code block
// inside it and its virtual cursor in a layer beside it, a plain text field, and a button.
function page() {
  document.body.innerHTML = `
    <div class="milkdown">
      <div class="ProseMirror virtual-cursor-enabled" contenteditable="true" tabindex="0" data-testid="formatted">
        <p>text</p>
        <div class="cm-editor cm-focused">
          <div class="cm-scroller">
            <div class="cm-layer cm-cursorLayer" data-testid="cursor-layer"></div>
            <div class="cm-content" contenteditable="true" tabindex="0" data-testid="code"></div>
          </div>
        </div>
      </div>
      <div class="drawn-caret-layer"><div class="prosemirror-virtual-cursor" data-testid="virtual-cursor"></div></div>
    </div>
    <textarea data-testid="source"></textarea>
    <textarea data-testid="other"></textarea>
    <button data-testid="button">B</button>`;
}
const byId = (id: string) => document.querySelector(`[data-testid="${id}"]`) as HTMLElement;
const hiddenCarets = () => [...document.querySelectorAll(`[${caretOffAttribute}]`)].map((e) => e.getAttribute("data-testid"));

beforeEach(() => {
  vi.useFakeTimers();
  page();
});
afterEach(() => {
  stop();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const type = () => document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));

test("starts shown and still, blinks while the user is at work, then rests shown until the next input", () => {
  const rootAttributes = document.documentElement.getAttributeNames();
  byId("formatted").focus();
  // Let jsdom's own work after a focus run out, so the counts below are the blink's alone.
  vi.runAllTimers();
  stop = startCaretBlink();
  // Focus and selection set by the page itself at start-up wake nothing.
  document.dispatchEvent(new Event("focusin"));
  document.dispatchEvent(new Event("selectionchange"));
  expect(vi.getTimerCount()).toBe(0);
  expect(hiddenCarets()).toEqual([]);

  type();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual(["virtual-cursor"]);
  // The phase marks the caret alone: a mark on the root or the editor would restyle the whole page.
  expect(document.documentElement.getAttributeNames()).toEqual(rootAttributes);
  expect(byId("formatted").hasAttribute(caretOffAttribute)).toBe(false);
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual([]);

  vi.advanceTimersByTime(blinkForMs);
  expect(hiddenCarets()).toEqual([]);
  // Resting means no timer is left to wake the page.
  expect(vi.getTimerCount()).toBe(0);

  type();
  expect(hiddenCarets()).toEqual([]);
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual(["virtual-cursor"]);
});

test.each([
  ["keydown", () => document.body.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true }))],
  ["pointerdown", () => document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }))],
  ["input", () => document.body.dispatchEvent(new Event("input", { bubbles: true }))],
])("%s shows the caret at once and restarts the blinking time", (_name, fire) => {
  stop = startCaretBlink();
  byId("source").focus();
  type();
  vi.advanceTimersByTime(blinkForMs - blinkPhaseMs);
  fire();
  expect(hiddenCarets()).toEqual([]);
  vi.advanceTimersByTime(blinkForMs - blinkPhaseMs);
  // Still blinking: the quiet time counts from the last input.
  expect(vi.getTimerCount()).toBeGreaterThan(0);
});

test.each([
  ["the formatted editor", "formatted", true, "virtual-cursor"],
  ["a code block inside it", "code", true, "cursor-layer"],
  ["a text field, where the host keeps the engine's caret solid", "source", true, "source"],
  ["a text field, where the engine blinks its own caret", "source", false, null],
  ["a button", "button", true, null],
])("with %s focused, the off phase hides only its caret", (_name, focused, timesNativeCaret, hidden) => {
  stop = startCaretBlink(document, { timesNativeCaret });
  byId(focused).focus();
  type();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual(hidden ? [hidden] : []);
});

test("a caret hidden when focus moves away is shown again, and the next phase blinks the new one", () => {
  stop = startCaretBlink(document, { timesNativeCaret: true });
  byId("source").focus();
  type();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual(["source"]);
  // The page moves focus itself: no input restarts the blink.
  byId("other").focus();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual([]);
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual(["other"]);
});

test("leaving the window rests the caret; stopping removes every trace", () => {
  stop = startCaretBlink(document, { timesNativeCaret: true });
  byId("source").focus();
  type();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual(["source"]);
  window.dispatchEvent(new Event("blur"));
  expect(hiddenCarets()).toEqual([]);
  expect(vi.getTimerCount()).toBe(0);

  type();
  vi.advanceTimersByTime(blinkPhaseMs);
  expect(hiddenCarets()).toEqual(["source"]);
  stop();
  expect(hiddenCarets()).toEqual([]);
  expect(vi.getTimerCount()).toBe(0);
  type();
  expect(vi.getTimerCount()).toBe(0);
});
