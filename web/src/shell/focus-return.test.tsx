import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { PrintDialog } from "../print/PrintDialog";
import { ConfirmDialog } from "./ConfirmDialog";
import { NewFileForm } from "./NewFileForm";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

beforeEach(() => {
  vi.spyOn(window, "print").mockImplementation(() => {});
});

/** The two editors the focus comes from: the source view's text area and the formatted view's editable element. */
const editors = {
  source: {
    render: () => <textarea data-testid="editor" defaultValue="alpha beta gamma" />,
    placeCaret(editor: HTMLElement) {
      editor.focus();
      (editor as HTMLTextAreaElement).setSelectionRange(6, 6);
    },
    caret(editor: HTMLElement) {
      const area = editor as HTMLTextAreaElement;
      return [area.selectionStart, area.selectionEnd];
    },
  },
  formatted: {
    render: () => (
      <div data-testid="editor" contentEditable suppressContentEditableWarning tabIndex={0}>
        <p>alpha beta gamma</p>
      </div>
    ),
    placeCaret(editor: HTMLElement) {
      editor.focus();
      getSelection()!.collapse(editor.querySelector("p")!.firstChild, 6);
    },
    caret(editor: HTMLElement) {
      const selection = getSelection()!;
      const text = editor.querySelector("p")!.firstChild;
      return selection.anchorNode === text && selection.focusNode === text ? [selection.anchorOffset, selection.focusOffset] : null;
    },
  },
};

/** Each modal of the page, shown over an editor, with the way a user ends it. */
const modals = {
  "the close question, Keep editing": {
    show: (close: () => void) => (
      <ConfirmDialog title="Close?" message="" confirmLabel="Close" cancelLabel="Keep editing" onConfirm={close} onCancel={close} />
    ),
    end: (container: HTMLElement) => fireEvent.click(container.querySelector(".modal-actions .button:not(.danger)")!),
  },
  "the delete question, its confirm button": {
    show: (close: () => void) => (
      <ConfirmDialog title="Delete?" message="" confirmLabel="Delete" cancelLabel="Cancel" testId="confirm-delete" onConfirm={close} onCancel={close} />
    ),
    end: (container: HTMLElement) => fireEvent.click(container.querySelector('[data-testid="confirm-delete"]')!),
  },
  "the print dialog, Escape": {
    show: (close: () => void) => (
      <PrintDialog margin={16} onMargin={() => {}} onCancel={close} onPrint={() => {}} onFinished={() => {}} />
    ),
    end: () => fireEvent.keyDown(window, { key: "Escape" }),
  },
  "the print dialog, Print": {
    show: (close: () => void) => (
      <PrintDialog margin={16} onMargin={() => {}} onCancel={() => {}} onPrint={() => {}} onFinished={close} />
    ),
    end: (container: HTMLElement) => fireEvent.click(container.querySelector('[data-testid="print-confirm"]')!),
  },
  "the new-file form, Escape": {
    show: (close: () => void) => <NewFileForm depth={0} onCreate={close} onCancel={close} />,
    end: (container: HTMLElement) => fireEvent.keyDown(container.querySelector('[data-testid="new-file-name"]')!, { key: "Escape" }),
  },
  "the new-file form, Enter": {
    show: (close: () => void) => <NewFileForm depth={0} onCreate={close} onCancel={close} />,
    end: (container: HTMLElement) => fireEvent.submit(container.querySelector("form")!),
  },
};

type EditorName = keyof typeof editors;
type ModalName = keyof typeof modals;

/** An editor and, once `open` is called, the modal over it; the modal's own end removes it. */
function renderWithModal(editorName: EditorName, modalName: ModalName) {
  let open: () => void = () => {};
  function Page() {
    const [shown, setShown] = useState(false);
    open = () => setShown(true);
    return (
      <>
        {editors[editorName].render()}
        <input data-testid="elsewhere" />
        {shown ? modals[modalName].show(() => setShown(false)) : null}
      </>
    );
  }
  const view = render(<Page />);
  return { ...view, show: () => act(() => open()) };
}

const cases = (Object.keys(modals) as ModalName[]).flatMap((modal) =>
  (Object.keys(editors) as EditorName[]).map((editor) => [modal, editor] as const),
);

describe("a modal gives the focus back", () => {
  test.each(cases)("%s, over the %s view: the focus and the caret come back where they stood", async (modalName, editorName) => {
    const { container, getByTestId, show } = renderWithModal(editorName, modalName);
    const editor = getByTestId("editor");
    editors[editorName].placeCaret(editor);
    // Shown as the page shows it: in a later update, while the editor has the focus.
    show();
    expect(document.activeElement).not.toBe(editor);
    // Focusing a button may drop the document's selection, as engines do.
    getSelection()?.removeAllRanges();

    modals[modalName].end(container);
    // A print first sets the document for paper, so its dialog ends a little later.
    await waitFor(() => expect(container.querySelector('[role="dialog"], form')).toBeNull());
    expect(document.activeElement).toBe(editor);
    expect(editors[editorName].caret(editor)).toEqual([6, 6]);
  });

  test.each(Object.keys(modals) as ModalName[])("%s leaves the focus where the user put it meanwhile", (modalName) => {
    const { container, getByTestId, show } = renderWithModal("source", modalName);
    editors.source.placeCaret(getByTestId("editor"));
    show();
    const elsewhere = getByTestId("elsewhere");
    elsewhere.focus();
    modals[modalName].end(container);
    expect(document.activeElement).toBe(elsewhere);
  });

  test("an editor that left the page meanwhile takes nothing, and the modal still ends", () => {
    const onCancel = vi.fn();
    const area = document.body.appendChild(document.createElement("textarea"));
    area.focus();
    const { unmount } = render(
      <ConfirmDialog title="Close?" message="" confirmLabel="Close" cancelLabel="Keep editing" onConfirm={() => {}} onCancel={onCancel} />,
    );
    area.remove();
    unmount();
    expect(document.activeElement).toBe(document.body);
  });
});
