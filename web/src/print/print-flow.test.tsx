import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi, type Mock } from "vitest";
import type { TabMode } from "../shell/store";
import { isPrintShortcut, usePrintFlow, type PrintDialogHooks } from "./print-flow";

describe("isPrintShortcut", () => {
  const key = (key: string, extra: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean }>) => ({
    key,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...extra,
  });
  test.each([
    [key("p", { ctrlKey: true }), false, true],
    [key("P", { ctrlKey: true }), false, true],
    [key("p", { metaKey: true }), false, true],
    [key("p", { ctrlKey: true, shiftKey: true }), false, false],
    [key("p", { ctrlKey: true, altKey: true }), false, false],
    [key("p", {}), false, false],
    [key("o", { ctrlKey: true }), false, false],
    [key("p", { ctrlKey: true }), true, false],
    [key("p", { metaKey: true }), true, true],
  ])("%j on a Mac: %s gives %s", (event, mac, expected) => {
    expect(isPrintShortcut(event, mac)).toBe(expected);
  });
});

describe("usePrintFlow", () => {
  let held: boolean;
  let hooks: PrintDialogHooks & { hold: Mock<() => void>; open: Mock<() => void> };
  let toggleMode: Mock<() => void>;
  let startPrint: () => void;

  function Harness({ mode }: { mode: TabMode | null }) {
    startPrint = usePrintFlow(mode, mode !== null, toggleMode, hooks);
    return null;
  }

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance", "setTimeout"] });
    held = false;
    toggleMode = vi.fn<() => void>();
    hooks = {
      hold: vi.fn<() => void>(() => {
        held = true;
      }),
      open: vi.fn<() => void>(),
      isOpen: () => held,
    };
  });

  afterEach(() => {
    cleanup();
    document.body.innerHTML = "";
    vi.useRealTimers();
  });

  const pressPrint = () =>
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "p", ctrlKey: true, bubbles: true, cancelable: true }));

  test("a source tab switches to the formatted view, the dialog waits for the editor, and afterprint switches back once", () => {
    render(<Harness mode="source" />);
    const event = new KeyboardEvent("keydown", { key: "p", ctrlKey: true, bubbles: true, cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    pressPrint();
    expect(hooks.hold).toHaveBeenCalledTimes(1);
    expect(toggleMode).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(1000));
    expect(hooks.open).not.toHaveBeenCalled();

    const editor = document.createElement("div");
    editor.className = "ProseMirror";
    document.body.appendChild(editor);
    act(() => vi.advanceTimersByTime(100));
    expect(hooks.open).toHaveBeenCalledTimes(1);

    window.dispatchEvent(new Event("afterprint"));
    window.dispatchEvent(new Event("afterprint"));
    expect(toggleMode).toHaveBeenCalledTimes(2);
  });

  test("a formatted tab keeps its view; without the editor the dialog still opens after 4 seconds", () => {
    render(<Harness mode="rich" />);
    act(() => startPrint());
    act(() => vi.advanceTimersByTime(3900));
    expect(hooks.open).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(200));
    expect(hooks.open).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event("afterprint"));
    expect(toggleMode).not.toHaveBeenCalled();
    // While the dialog is held, further starts are turned away.
    act(() => startPrint());
    act(() => vi.advanceTimersByTime(5000));
    expect(hooks.hold).toHaveBeenCalledTimes(1);
  });

  test("without a tab nothing starts", () => {
    render(<Harness mode={null} />);
    pressPrint();
    act(() => vi.advanceTimersByTime(5000));
    expect(hooks.hold).not.toHaveBeenCalled();
    expect(hooks.open).not.toHaveBeenCalled();
  });
});
