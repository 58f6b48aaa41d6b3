import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { frameWaitLimitMs } from "./after-frame";
import { keyRestMs, longestHoldMs, whenKeysRest } from "./keys-rest";

const key = () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "x" }));
const input = () => window.dispatchEvent(new Event("input"));

describe("whenKeysRest", () => {
  beforeEach(() => {
    // Frames come from the fake clock alone: no channel message outside it.
    vi.stubGlobal("MessageChannel", undefined);
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  test("runs once after the frame and a rest without keys; keys and input within the rest hold it", () => {
    const task = vi.fn();
    whenKeysRest(task);
    vi.advanceTimersByTime(frameWaitLimitMs + keyRestMs);
    expect(task).toHaveBeenCalledTimes(1);

    const held = vi.fn();
    whenKeysRest(held);
    // A typist at 16 keys a second for half a second, one key as input alone.
    for (let at = 0; at < 500; at += 62) {
      if (at === 248) input();
      else key();
      vi.advanceTimersByTime(62);
    }
    expect(held).not.toHaveBeenCalled();
    vi.advanceTimersByTime(2 * (frameWaitLimitMs + keyRestMs));
    expect(held).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(longestHoldMs);
    expect(held).toHaveBeenCalledTimes(1);
  });

  test("a run of keys longer than the longest hold has its task run within it", () => {
    const task = vi.fn();
    whenKeysRest(task);
    let at = 0;
    for (; at < longestHoldMs * 2 && task.mock.calls.length === 0; at += 50) {
      key();
      vi.advanceTimersByTime(50);
    }
    expect(task).toHaveBeenCalledTimes(1);
    expect(at).toBeLessThanOrEqual(longestHoldMs + frameWaitLimitMs + keyRestMs + 50);
  });

  test("a cancelled task never runs", () => {
    const task = vi.fn();
    const cancel = whenKeysRest(task);
    vi.advanceTimersByTime(frameWaitLimitMs + 10);
    cancel();
    cancel();
    vi.advanceTimersByTime(longestHoldMs * 2);
    expect(task).not.toHaveBeenCalled();
  });
});
