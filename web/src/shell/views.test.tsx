import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { useEditor } from "./editor-context";
import { EditorErrorBoundary } from "./EditorErrorBoundary";
import { IconButton } from "./IconButton";
import { StatusBar, type StatusBarProps } from "./StatusBar";
import { TabStrip } from "./TabStrip";
import { Toolbar, type ToolbarProps } from "./Toolbar";
import { WelcomeView } from "./WelcomeView";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("ConfirmDialog", () => {
  test("defaults its test ids, focuses cancel, and cancels only from the backdrop", () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    const { container } = render(
      <ConfirmDialog title="Discard?" message="It goes." confirmLabel="Discard" cancelLabel="Keep" onConfirm={onConfirm} onCancel={onCancel} />,
    );
    const dialog = screen.getByRole("dialog");
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("aria-labelledby")).toBe("confirm-discard-title");
    expect(document.getElementById("confirm-discard-title")?.textContent).toBe("Discard?");
    expect(screen.getByTestId("confirm-discard").className).toBe("button danger");
    const buttons = dialog.querySelectorAll(".modal-actions button");
    expect([...buttons].map((button) => button.textContent)).toEqual(["Keep", "Discard"]);
    expect(document.activeElement).toBe(buttons[0]);

    fireEvent.mouseDown(screen.getByText("It goes."));
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.mouseDown(container.querySelector(".modal-backdrop")!);
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByTestId("confirm-discard"));
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  test("takes another test id for its confirm button and heading", () => {
    render(<ConfirmDialog title="Delete?" message="" confirmLabel="Delete" cancelLabel="Cancel" testId="confirm-delete" onConfirm={() => {}} onCancel={() => {}} />);
    expect(screen.getByTestId("confirm-delete").textContent).toBe("Delete");
    expect(document.getElementById("confirm-delete-title")).toBeTruthy();
  });

  test("keeps Tab and Shift+Tab inside the question, also when the focus was outside", () => {
    render(
      <>
        <button type="button">Behind</button>
        <ConfirmDialog title="Delete?" message="" confirmLabel="Delete" cancelLabel="Cancel" onConfirm={() => {}} onCancel={() => {}} />
      </>,
    );
    const [cancel, confirm] = screen.getByRole("dialog").querySelectorAll("button");
    const steps: Array<[boolean, Element]> = [
      [false, confirm],
      [false, cancel],
      [true, confirm],
      [true, cancel],
    ];
    for (const [shiftKey, expected] of steps) {
      // As WebKitGTK reports Shift+Tab: no key name, the Tab code.
      const key = shiftKey ? "Unidentified" : "Tab";
      const event = fireEvent.keyDown(document.activeElement!, { key, code: "Tab", shiftKey });
      expect(event).toBe(false);
      expect(document.activeElement).toBe(expected);
    }
    screen.getByText("Behind").focus();
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(document.activeElement).toBe(cancel);
  });
});

describe("IconButton", () => {
  test.each([
    [undefined, null],
    [false, "false"],
    [true, "true"],
  ])("pressed %s gives aria-pressed %s", (pressed, attribute) => {
    render(<IconButton label="Show files" pressed={pressed} testId="b" />);
    const button = screen.getByTestId("b");
    expect(button.getAttribute("aria-pressed")).toBe(attribute);
    expect([button.getAttribute("aria-label"), button.getAttribute("title"), button.getAttribute("type")]).toEqual([
      "Show files",
      "Show files",
      "button",
    ]);
  });
});

function toolbar(overrides: Partial<ToolbarProps> = {}) {
  const props: ToolbarProps = {
    theme: "system",
    resolvedTheme: "light",
    mode: "rich",
    canSave: true,
    showSaveAs: false,
    dirty: false,
    onNew: vi.fn(),
    onOpen: vi.fn(),
    onSave: vi.fn(),
    onSaveAs: vi.fn(),
    onGuide: vi.fn(),
    onToggleMode: vi.fn(),
    onCycleTheme: vi.fn(),
    paneOpen: false,
    onToggleFiles: vi.fn(),
    onPrint: vi.fn(),
    printing: false,
    ...overrides,
  };
  render(<Toolbar {...props} />);
  return props;
}

describe("Toolbar", () => {
  test("labels carry shortcuts; save shift-clicks to save as", () => {
    const props = toolbar({ dirty: true });
    expect(screen.getByTestId("new-button").title).toBe("New (Ctrl+N)");
    const save = screen.getByTestId("save-button");
    expect(save.getAttribute("aria-label")).toBe("Save (Ctrl+S)");
    expect(save.title).toBe("Save (Ctrl+S). Shift-click to save as.");
    expect(save.className).toBe("icon-button is-dirty");
    fireEvent.click(save);
    fireEvent.click(save, { shiftKey: true });
    expect(props.onSave).toHaveBeenCalledTimes(1);
    expect(props.onSaveAs).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId("save-as-button")).toBeNull();
    expect(screen.getByTestId("source-button").getAttribute("aria-label")).toBe("Show markdown (Ctrl+/)");
    expect(screen.getByTestId("theme-button").getAttribute("aria-label")).toBe("Theme: match system (Ctrl+Shift+D)");
    expect(screen.getByTestId("files-button").getAttribute("aria-label")).toBe("Show files");
  });

  test("without a tab save, print and the mode button are disabled", () => {
    toolbar({ mode: null, canSave: false });
    for (const id of ["save-button", "print-button", "source-button"]) {
      expect((screen.getByTestId(id) as HTMLButtonElement).disabled).toBe(true);
    }
  });

  test("while a print is under way the print button reads \"Printing…\" and waits", () => {
    const props = toolbar({ printing: true });
    const print = screen.getByTestId("print-button") as HTMLButtonElement;
    expect(print.title).toBe("Printing…");
    expect(print.disabled).toBe(true);
    fireEvent.click(print);
    expect(props.onPrint).not.toHaveBeenCalled();
  });

  test("source mode, save as and dark theme", () => {
    toolbar({ mode: "source", showSaveAs: true, theme: "dark", resolvedTheme: "dark", paneOpen: true });
    expect(screen.getByTestId("source-button").getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByTestId("source-button").title).toBe("Show formatted text (Ctrl+/)");
    expect(screen.getByTestId("save-as-button").title).toBe("Save as (Ctrl+Shift+S)");
    expect(screen.getByTestId("theme-button").title).toBe("Theme: dark (Ctrl+Shift+D)");
    expect(screen.getByTestId("files-button").title).toBe("Hide files");
  });
});

function statusBar(overrides: Partial<StatusBarProps> = {}) {
  const props: StatusBarProps = {
    path: "No document",
    words: 0,
    mode: null,
    dirty: false,
    stored: false,
    toast: null,
    measure: 120,
    onMeasure: vi.fn(),
    onMeasureReset: vi.fn(),
    printMargin: 16,
    onPrintMargin: vi.fn(),
    onPrintMarginReset: vi.fn(),
    ...overrides,
  };
  const view = render(<StatusBar {...props} />);
  return { props, meta: () => view.container.querySelector(".status-meta")!.textContent };
}

describe("StatusBar", () => {
  test.each([
    [{}, "0 words"],
    [{ mode: "rich", words: 1 }, "Formatted1 word"],
    [{ mode: "source", words: 2, dirty: true }, "UnsavedMarkdown2 words"],
    [{ mode: "rich", words: 5, stored: true }, "SavedFormatted5 words"],
  ] as const)("meta for %j", (overrides, expected) => {
    expect(statusBar(overrides).meta()).toBe(expected);
  });

  test("sliders show and report width and margin", () => {
    const { props } = statusBar({ measure: "full", printMargin: 20 });
    const width = screen.getByTestId("width-slider") as HTMLInputElement;
    expect([width.value, width.min, width.max, width.step]).toEqual(["184", "68", "184", "2"]);
    expect(width.getAttribute("aria-label")).toBe("Page width, Full");
    const margin = screen.getByTestId("margin-slider") as HTMLInputElement;
    expect(margin.getAttribute("aria-label")).toBe("Print margin, 20 mm");
    fireEvent.change(width, { target: { value: "96" } });
    expect(props.onMeasure).toHaveBeenCalledWith(96);
    fireEvent.doubleClick(width);
    expect(props.onMeasureReset).toHaveBeenCalled();
    fireEvent.change(margin, { target: { value: "10" } });
    expect(props.onPrintMargin).toHaveBeenCalledWith(10);
  });
});

describe("TabStrip", () => {
  const tabs = [
    { id: "a", title: "Alpha", dirty: false, active: false },
    { id: "b", title: "Beta", dirty: true, active: true },
  ];

  test("marks the active and dirty tabs, closes without activating, wraps with arrows", () => {
    const onActivate = vi.fn();
    const onClose = vi.fn();
    render(<TabStrip tabs={tabs} onActivate={onActivate} onClose={onClose} onNew={() => {}} />);
    const [alpha, beta] = screen.getAllByRole("tab");
    expect([alpha.tabIndex, beta.tabIndex]).toEqual([-1, 0]);
    expect(beta.getAttribute("aria-selected")).toBe("true");
    expect(screen.getAllByLabelText("Unsaved")).toHaveLength(1);
    fireEvent.click(screen.getByLabelText("Close Alpha"));
    expect(onClose).toHaveBeenCalledWith("a");
    expect(onActivate).not.toHaveBeenCalled();
    fireEvent.keyDown(beta, { key: "ArrowRight" });
    fireEvent.keyDown(beta, { key: "ArrowLeft" });
    expect(onActivate.mock.calls).toEqual([["a"], ["a"]]);
    expect(screen.getByLabelText("New document").className).toBe("tab-new");
  });
});

describe("EditorErrorBoundary", () => {
  function Broken({ failure }: { failure: unknown }): never {
    throw failure;
  }

  test.each([
    [new Error("bad node"), "The editor hit a problem. Switch to markdown and back to try again. bad node"],
    [new Error(""), "The editor hit a problem. Switch to markdown and back to try again. The editor hit a problem."],
  ])("shows the failure of %s and clears it when the key changes", (failure, text) => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const view = render(
      <EditorErrorBoundary resetKey="t:rich">
        <Broken failure={failure} />
      </EditorErrorBoundary>,
    );
    expect(view.container.querySelector(".editor-frame .editor-error")?.textContent).toBe(text);
    expect(logged).toHaveBeenCalled();
    view.rerender(
      <EditorErrorBoundary resetKey="t:source">
        <p>editor back</p>
      </EditorErrorBoundary>,
    );
    expect(screen.getByText("editor back")).toBeTruthy();
  });
});

describe("WelcomeView", () => {
  test("offers the first actions and opens the site in a new window", () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    const handlers = { onNew: vi.fn(), onOpen: vi.fn(), onGuide: vi.fn() };
    render(<WelcomeView {...handlers} />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Penrill");
    fireEvent.click(screen.getByText("New document"));
    fireEvent.click(screen.getByText("Open file"));
    fireEvent.click(screen.getByText("Read the guide"));
    expect([handlers.onNew, handlers.onOpen, handlers.onGuide].map((fn) => fn.mock.calls.length)).toEqual([1, 1, 1]);
    const link = screen.getByRole("link");
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith(link.getAttribute("href"), "_blank", "noopener,noreferrer");
  });
});

describe("useEditor", () => {
  test("outside a provider it says so", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Lonely() {
      useEditor();
      return null;
    }
    expect(() => render(<Lonely />)).toThrow("useEditor must be used inside EditorProvider");
  });
});
