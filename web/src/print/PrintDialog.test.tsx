import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { defaultPrintJob } from "./print-job";
import { PrintDialog, printNoteText } from "./PrintDialog";

type Globals = { __PENRILL_DESKTOP__?: unknown; __PENRILL_INTERNALS__?: unknown };
const globals = globalThis as unknown as Globals;

/** A stand-in for the desktop bridge: each command answers through a promise the test settles. */
function fakeShell() {
  const pending = new Map<string, { resolve(value: unknown): void; reject(error: unknown): void }>();
  const invoke = vi.fn(
    (command: string) =>
      new Promise((resolve, reject) => {
        pending.set(command, { resolve, reject });
      }),
  );
  globals.__PENRILL_DESKTOP__ = true;
  globals.__PENRILL_INTERNALS__ = { invoke };
  const settle = async (command: string, outcome: { value?: unknown; error?: unknown }) => {
    // The bridge is called once the command is asked for; a print first loads the editor's paper code.
    await waitFor(() => expect(pending.has(command)).toBe(true), { timeout: 10000 });
    const call = pending.get(command)!;
    pending.delete(command);
    await act(async () => {
      if ("error" in outcome) call.reject(outcome.error);
      else call.resolve(outcome.value);
    });
  };
  return { invoke, settle };
}

function renderDialog() {
  const props = { margin: 16, onMargin: vi.fn(), onCancel: vi.fn(), onPrint: vi.fn(), onFinished: vi.fn() };
  const view = render(<PrintDialog {...props} />);
  return { props, view };
}

const byId = (id: string) => screen.getByTestId(id) as HTMLInputElement & { options: HTMLOptionsCollection };

beforeEach(() => {
  vi.spyOn(window, "print").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  delete globals.__PENRILL_DESKTOP__;
  delete globals.__PENRILL_INTERNALS__;
  document.documentElement.removeAttribute("data-theme");
  document.documentElement.removeAttribute("data-diagram-paper");
  vi.restoreAllMocks();
});

describe("print note", () => {
  test.each([
    [true, true, "The Mac print dialog opens next with these choices. Color or black and white is chosen there. A Mac prints without the page number, date, title, and address."],
    [true, false, "Page numbers print at the bottom right. The date, title, and address are left off."],
    [false, false, "Page numbers print at the bottom right. The date, title, and address are left off. The next dialog chooses the printer and copies."],
    [false, true, "Page numbers print at the bottom right. The date, title, and address are left off. The next dialog chooses the printer and copies."],
  ])("desktop %s, Mac %s", (desktop, mac, text) => {
    expect(printNoteText(desktop, mac)).toBe(text);
  });
});

describe("PrintDialog in the desktop shell", () => {
  test("lists printers with the default chosen, and moves the focus from copies to the printer once they are known", async () => {
    const shell = fakeShell();
    renderDialog();
    await waitFor(() => expect(shell.invoke).toHaveBeenCalledWith("list_printers", {}));
    expect(byId("print-printer").disabled).toBe(true);
    expect(byId("print-printer").textContent).toBe("Looking up printers…");
    expect(document.activeElement).toBe(byId("print-copies"));
    await shell.settle("list_printers", {
      value: [
        { name: "Office", default: true },
        { name: "Lab", default: false },
      ],
    });
    expect([...byId("print-printer").options].map((option) => option.textContent)).toEqual(["Office (default)", "Lab"]);
    expect(byId("print-printer").value).toBe("Office");
    expect(document.activeElement).toBe(byId("print-printer"));
    expect(byId("print-note").textContent).toBe(printNoteText(true, false));
  });

  test("a failed printer list still offers the default printer", async () => {
    const shell = fakeShell();
    renderDialog();
    await shell.settle("list_printers", { error: "No print service." });
    expect([...byId("print-printer").options].map((option) => [option.value, option.textContent])).toEqual([["", "Default printer"]]);
    expect(screen.getByText("No print service. The default printer is still available.").className).toBe("print-error");
  });

  test("sends the normalised job; while printing nothing cancels it, and it finishes when the command answers", async () => {
    const shell = fakeShell();
    const { props, view } = renderDialog();
    await shell.settle("list_printers", { value: [] });
    fireEvent.change(byId("print-copies"), { target: { value: "150" } });
    fireEvent.change(byId("print-scale"), { target: { value: "" } });
    fireEvent.change(byId("print-pages-per-side"), { target: { value: "6" } });
    fireEvent.click(byId("print-pages-range"));
    fireEvent.change(byId("print-pages"), { target: { value: " 2 - 5 " } });
    fireEvent.submit(byId("print-confirm").form!);
    await waitFor(() => expect(shell.invoke).toHaveBeenCalledWith("print_document", expect.anything()), { timeout: 10000 });
    const expected = { ...defaultPrintJob(), copies: 99, scale: 100, pagesPerSide: 6, pages: "2-5" };
    expect(shell.invoke).toHaveBeenLastCalledWith("print_document", { job: { ...expected, margin: 16 } });
    expect(props.onPrint).toHaveBeenCalledWith(expected);

    expect(byId("print-confirm").textContent).toBe("Printing…");
    expect(view.container.querySelectorAll(".print-dialog :is(input, select, button):enabled")).toHaveLength(0);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(view.container.querySelector(".print-backdrop")!);
    expect(props.onCancel).not.toHaveBeenCalled();

    await shell.settle("print_document", { value: null });
    expect(props.onFinished).toHaveBeenCalledTimes(1);
    expect(props.onFinished).toHaveBeenCalledWith(true);
    expect(window.print).not.toHaveBeenCalled();
  });

  test.each([
    ["That printer is not available.", false],
    ["Command print_document not allowed by ACL", true],
    ["Command print_document not found", true],
  ])("a refusal %j prints through the page: %s", async (error, fallback) => {
    const shell = fakeShell();
    const { props } = renderDialog();
    await shell.settle("list_printers", { value: [] });
    fireEvent.submit(byId("print-confirm").form!);
    await waitFor(() => expect(shell.invoke).toHaveBeenCalledTimes(2));
    await shell.settle("print_document", { error });
    if (fallback) {
      expect(window.print).toHaveBeenCalledTimes(1);
      expect(props.onFinished).toHaveBeenCalledTimes(1);
      expect(props.onFinished).toHaveBeenCalledWith(false);
      expect(screen.queryByTestId("print-error")).toBeNull();
    } else {
      expect(window.print).not.toHaveBeenCalled();
      expect(props.onFinished).not.toHaveBeenCalled();
      expect(byId("print-error").textContent).toBe(error);
      expect(byId("print-error").getAttribute("role")).toBe("alert");
      expect(byId("print-confirm").textContent).toBe("Print");
      expect(byId("print-confirm").disabled).toBe(false);
    }
  });

  test("in the dark theme diagrams go on paper before the print command, and come back at once when it fails", async () => {
    document.documentElement.setAttribute("data-theme", "dark");
    const shell = fakeShell();
    renderDialog();
    await shell.settle("list_printers", { value: [] });
    fireEvent.submit(byId("print-confirm").form!);
    await waitFor(() => expect(shell.invoke).toHaveBeenCalledTimes(2));
    expect(document.documentElement.getAttribute("data-diagram-paper")).toBe("true");
    await shell.settle("print_document", { error: "Print did not start." });
    expect(document.documentElement.hasAttribute("data-diagram-paper")).toBe(false);
  });
});

describe("PrintDialog in a browser", () => {
  test("keeps the margin slider apart from the submit message; a double click resets the margin", () => {
    const { props } = renderDialog();
    fireEvent.click(byId("print-pages-range"));
    fireEvent.submit(byId("print-confirm").form!);
    expect(byId("print-error").textContent).toBe("Enter pages like 1-3, 5.");
    fireEvent.change(byId("print-margin"), { target: { value: "24" } });
    expect(props.onMargin).toHaveBeenLastCalledWith(24);
    expect(byId("print-error").textContent).toBe("Enter pages like 1-3, 5.");
    fireEvent.doubleClick(byId("print-margin"));
    expect(props.onMargin).toHaveBeenLastCalledWith(16);
    expect(byId("print-margin").getAttribute("aria-label")).toBe("Print margin, 16 mm");
    fireEvent.change(byId("print-color"), { target: { value: "grayscale" } });
    expect(screen.queryByTestId("print-error")).toBeNull();
  });

  test("submitting finishes the dialog before the browser's print opens", async () => {
    const { props } = renderDialog();
    const order: string[] = [];
    props.onPrint.mockImplementation(() => order.push("rules"));
    props.onFinished.mockImplementation(() => order.push("finished"));
    vi.mocked(window.print).mockImplementation(() => void order.push("print"));
    fireEvent.submit(byId("print-confirm").form!);
    // The document is set for paper first (code blocks' languages load), then the browser prints.
    await waitFor(() => expect(order).toEqual(["rules", "finished", "print"]), { timeout: 10000 });
  });
});

describe("PrintDialog preview", () => {
  test("shows the sheet as the printout lays it out: turned for 2 per sheet, kept for 4, each page numbered", () => {
    const { view } = renderDialog();
    const sheet = () => {
      const element = view.container.querySelector<HTMLElement>(".print-sheet")!;
      const numbers = [...element.querySelectorAll(".print-sheet-number")].map((n) => n.textContent);
      return { width: element.style.width, height: element.style.height, numbers };
    };
    expect(sheet()).toEqual({ width: "102px", height: "132px", numbers: ["1"] });
    fireEvent.change(byId("print-pages-per-side"), { target: { value: "2" } });
    expect(sheet()).toEqual({ width: "132px", height: "102px", numbers: ["1", "2"] });
    fireEvent.click(byId("print-orientation-landscape"));
    expect(sheet()).toEqual({ width: "102px", height: "132px", numbers: ["1", "2"] });
    fireEvent.change(byId("print-pages-per-side"), { target: { value: "4" } });
    expect(sheet()).toEqual({ width: "132px", height: "102px", numbers: ["1", "2", "3", "4"] });
  });
});
