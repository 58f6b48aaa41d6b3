import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi, type Mock } from "vitest";
import type { TabMode } from "../shell/store";
import { isPrintShortcut, usePrintFlow, type PrintDialogHooks, type PrintFlow, type PrintTab } from "./print-flow";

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
  let setMode: Mock<(id: string, mode: TabMode) => void>;
  let flow: PrintFlow;

  function Harness({ tab }: { tab: PrintTab | null }) {
    flow = usePrintFlow(tab, setMode, hooks);
    return null;
  }

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance", "setTimeout"] });
    held = false;
    setMode = vi.fn<(id: string, mode: TabMode) => void>();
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
  const showEditor = (hidden = false) => {
    const frame = document.createElement("div");
    frame.className = "editor-frame";
    frame.hidden = hidden;
    const editor = document.createElement("div");
    editor.className = "ProseMirror";
    frame.appendChild(editor);
    document.body.appendChild(frame);
  };
  // What the layout does when the dialog is cancelled or has handed the job on.
  const closeDialog = () => {
    held = false;
  };
  const afterPrint = () => act(() => void window.dispatchEvent(new Event("afterprint")));

  test("a source tab switches to the formatted view, the dialog waits for the editor, and afterprint switches back once", () => {
    render(<Harness tab={{ id: "a", mode: "source" }} />);
    const event = new KeyboardEvent("keydown", { key: "p", ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void window.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    pressPrint();
    expect(hooks.hold).toHaveBeenCalledTimes(1);
    expect(setMode.mock.calls).toEqual([["a", "rich"]]);
    expect(flow.busy).toBe(true);
    act(() => vi.advanceTimersByTime(1000));
    expect(hooks.open).not.toHaveBeenCalled();
    // Another tab's editor, alive out of sight, is not the one to print.
    showEditor(true);
    act(() => vi.advanceTimersByTime(200));
    expect(hooks.open).not.toHaveBeenCalled();

    showEditor();
    act(() => vi.advanceTimersByTime(100));
    expect(hooks.open).toHaveBeenCalledTimes(1);

    closeDialog();
    afterPrint();
    afterPrint();
    expect(setMode.mock.calls).toEqual([
      ["a", "rich"],
      ["a", "source"],
    ]);
    expect(flow.busy).toBe(false);
  });

  test("the source view comes back to the tab that printed, even when another tab is active by then", () => {
    const view = render(<Harness tab={{ id: "a", mode: "source" }} />);
    act(() => flow.startPrint());
    showEditor();
    act(() => vi.advanceTimersByTime(100));
    closeDialog();
    act(() => flow.nativePrintStarted());
    view.rerender(<Harness tab={{ id: "b", mode: "rich" }} />);
    afterPrint();
    expect(setMode).toHaveBeenLastCalledWith("a", "source");
    expect(setMode).not.toHaveBeenCalledWith("b", expect.anything());
  });

  test("the source view that comes back gets the caret where it stood, in its new text area, once that area is on the page", () => {
    const sourceArea = () => {
      const area = document.createElement("textarea");
      area.className = "source-editor";
      area.value = "alpha\nbeta gamma\n";
      return document.body.appendChild(area);
    };
    const before = sourceArea();
    before.focus();
    before.setSelectionRange(8, 11, "backward");
    render(<Harness tab={{ id: "a", mode: "source" }} />);
    act(() => flow.startPrint());
    before.remove();
    showEditor();
    act(() => vi.advanceTimersByTime(100));
    closeDialog();
    afterPrint();
    expect(setMode).toHaveBeenLastCalledWith("a", "source");

    // The view comes back a few frames later and, as the source view does, takes the focus at its start.
    act(() => vi.advanceTimersByTime(100));
    const after = sourceArea();
    after.focus();
    after.setSelectionRange(0, 0);
    act(() => vi.advanceTimersByTime(50));
    expect(document.activeElement).toBe(after);
    expect([after.selectionStart, after.selectionEnd, after.selectionDirection]).toEqual([8, 11, "backward"]);
  });

  test("one print at a time: no second start until the print has ended, and an afterprint while the dialog is up ends nothing", () => {
    render(<Harness tab={{ id: "a", mode: "source" }} />);
    act(() => flow.startPrint());
    showEditor();
    act(() => vi.advanceTimersByTime(100));
    afterPrint();
    expect(setMode).toHaveBeenCalledTimes(1);
    expect(flow.busy).toBe(true);

    // The dialog has handed the job to the native print, which still renders and spools.
    closeDialog();
    act(() => flow.nativePrintStarted());
    pressPrint();
    act(() => flow.startPrint());
    act(() => vi.advanceTimersByTime(5000));
    expect(hooks.hold).toHaveBeenCalledTimes(1);
    expect(hooks.open).toHaveBeenCalledTimes(1);
    expect(flow.busy).toBe(true);

    afterPrint();
    expect(flow.busy).toBe(false);
    expect(setMode).toHaveBeenLastCalledWith("a", "source");
    act(() => flow.startPrint());
    expect(hooks.hold).toHaveBeenCalledTimes(2);
  });

  test("a short native print whose own afterprint comes before the print command answers still ends once the dialog is done", () => {
    render(<Harness tab={{ id: "a", mode: "source" }} />);
    act(() => flow.startPrint());
    showEditor();
    act(() => vi.advanceTimersByTime(100));
    act(() => flow.jobSubmitted());
    afterPrint();
    expect(flow.busy).toBe(true);

    closeDialog();
    act(() => flow.nativePrintStarted());
    expect(flow.busy).toBe(false);
    expect(setMode).toHaveBeenLastCalledWith("a", "source");
  });

  test("a formatted tab keeps its view; without the editor the dialog still opens after 4 seconds", () => {
    render(<Harness tab={{ id: "a", mode: "rich" }} />);
    act(() => flow.startPrint());
    act(() => vi.advanceTimersByTime(3900));
    expect(hooks.open).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(200));
    expect(hooks.open).toHaveBeenCalledTimes(1);
    closeDialog();
    afterPrint();
    expect(setMode).not.toHaveBeenCalled();
  });

  test("without a tab nothing starts", () => {
    render(<Harness tab={null} />);
    pressPrint();
    act(() => vi.advanceTimersByTime(5000));
    expect(hooks.hold).not.toHaveBeenCalled();
    expect(hooks.open).not.toHaveBeenCalled();
    expect(flow.busy).toBe(false);
  });
});
