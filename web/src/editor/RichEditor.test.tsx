import { afterEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import type { FormattedEditorOptions } from "./formatted-editor";

/** A stand-in editor whose text and start outcome the test controls. */
interface FakeEditor {
  options: FormattedEditorOptions;
  text: string;
  destroyed: number;
  dispatch(docChanged: boolean, text?: string): void;
}

const made: FakeEditor[] = [];
let startOutcome: () => Promise<void> = () => Promise.resolve();

vi.mock("./formatted-editor", () => ({
  makeFormattedEditor: (options: FormattedEditorOptions) => {
    let dispatchTransaction: ((tr: unknown) => void) | undefined;
    const fake: FakeEditor = {
      options,
      text: options.markdown,
      destroyed: 0,
      dispatch(docChanged, text) {
        if (text !== undefined) fake.text = text;
        dispatchTransaction?.({ docChanged, getMeta: () => undefined });
      },
    };
    made.push(fake);
    const view = {
      props: {},
      state: { apply: () => ({}) },
      updateState: () => {},
      focus: () => {},
      setProps(props: { dispatchTransaction: (tr: unknown) => void }) {
        dispatchTransaction = props.dispatchTransaction;
      },
    };
    return {
      start: () => startOutcome(),
      markdown: () => fake.text,
      view: () => view,
      destroy: async () => {
        fake.destroyed++;
      },
    };
  },
}));

const { RichEditor } = await import("./RichEditor");
const { commitHeldEdits } = await import("./held-edits");
const { keyRestMs } = await import("./keys-rest");
const { frameWaitLimitMs } = await import("./after-frame");

/** Waits past the frame and the keys' rest, after which held text goes to the store. */
const keysRest = () => act(() => new Promise((resolve) => setTimeout(resolve, frameWaitLimitMs + keyRestMs + 50)));

afterEach(() => {
  cleanup();
  made.length = 0;
  startOutcome = () => Promise.resolve();
});

function renderEditor(props: Partial<Parameters<typeof RichEditor>[0]> = {}) {
  const callbacks = { onChange: vi.fn(), onReady: vi.fn(), onError: vi.fn() };
  const all = { tabId: "t1", initialMarkdown: "A\n\n\nB\n", documentPath: null, theme: "light" as const, ...callbacks, ...props };
  const view = render(<RichEditor {...all} />);
  return { ...callbacks, rerender: (next: Partial<typeof all>) => view.rerender(<RichEditor {...all} {...next} />), unmount: view.unmount };
}

describe("RichEditor", () => {
  test("hands the stored text unchanged to onReady, whatever the editor's own form, and later texts to onChange", async () => {
    startOutcome = async () => {
      made[0].text = "A\n\n<br />\n\n<br />\n\nB\n";
    };
    const { onReady, onChange } = renderEditor();
    await act(async () => {});
    expect(made[0].options.markdown).toBe("A\n\n\nB\n");
    expect(onReady).toHaveBeenCalledWith("A\n\n\nB\n");
    act(() => made[0].dispatch(false));
    expect(onChange).not.toHaveBeenCalled();
    act(() => made[0].dispatch(true, "A\n\n\nB!\n"));
    await keysRest();
    expect(onChange).toHaveBeenCalledWith("A\n\n\nB!\n");
  });

  test("keys typed before the keys rest reach the store as one text once they rest, or at once when a save or close asks", async () => {
    const { onChange } = renderEditor();
    await act(async () => {});
    act(() => {
      made[0].dispatch(true, "A!\n");
      made[0].dispatch(true, "A!!\n");
    });
    expect(onChange).not.toHaveBeenCalled();
    act(() => commitHeldEdits());
    expect(onChange.mock.calls).toEqual([["A!!\n"]]);
    await keysRest();
    expect(onChange).toHaveBeenCalledTimes(1);
    act(() => made[0].dispatch(true, "A!!!\n"));
    await keysRest();
    expect(onChange.mock.calls).toEqual([["A!!\n"], ["A!!!\n"]]);
  });

  test("a theme change carries a fresh edit into the next editor and reports it once", async () => {
    const { onChange, onReady, rerender } = renderEditor();
    await act(async () => {});
    act(() => made[0].dispatch(true, "Edited\n"));
    onChange.mockClear();
    onReady.mockClear();
    await act(async () => rerender({ theme: "dark" }));
    expect(made[0].destroyed).toBe(1);
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange).toHaveBeenCalledWith("Edited\n");
    expect(made[1].options.markdown).toBe("Edited\n");
    expect(made[1].options.theme).toBe("dark");
  });

  test("an unedited editor torn down hands its text to onReady", async () => {
    const { onReady, onChange, unmount } = renderEditor({ initialMarkdown: "Same\n" });
    await act(async () => {});
    onReady.mockClear();
    unmount();
    expect(onReady).toHaveBeenCalledWith("Same\n");
    expect(onChange).not.toHaveBeenCalled();
    expect(made[0].destroyed).toBe(1);
  });

  test("an editor still starting when torn down is destroyed once its start completes, and hands nothing", async () => {
    let finish = () => {};
    startOutcome = () => new Promise<void>((resolve) => (finish = resolve));
    const { onReady, onChange, unmount } = renderEditor();
    unmount();
    expect(made[0].destroyed).toBe(0);
    await act(async () => finish());
    expect(made[0].destroyed).toBe(1);
    expect(onReady).not.toHaveBeenCalled();
    expect(onChange).not.toHaveBeenCalled();
  });

  test.each([
    ["an error object", new Error("Schema broke"), "Schema broke"],
    ["a plain value", "nope", "The editor could not start."],
  ])("a start failing with %s shows and reports its message", async (_name, failure, message) => {
    startOutcome = () => Promise.reject(failure);
    const { onError, onReady } = renderEditor();
    await act(async () => {});
    expect(screen.getByText(message).className).toBe("editor-error");
    expect(onError).toHaveBeenCalledWith(message);
    expect(onReady).not.toHaveBeenCalled();
  });
});
