/** The modal question that guards every destructive step. */
import { useLayoutEffect, useRef } from "react";
import { useFocusReturn } from "./focus-return";
import { useFocusTrap } from "./focus-trap";

/** Texts and handlers of a confirm dialog. */
export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
  testId?: string;
  onConfirm(): void;
  onCancel(): void;
}

/**
 * A modal question whose cancel button takes the focus, so Return never confirms by accident;
 * when it closes, the focus goes back where it stood.
 */
export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  cancelLabel,
  testId = "confirm-discard",
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const cancelButton = useRef<HTMLButtonElement>(null);
  const box = useRef<HTMLDivElement>(null);
  useFocusReturn(box);
  useFocusTrap(box);
  // Before the page takes its next key, so none reaches the document behind the question.
  useLayoutEffect(() => {
    cancelButton.current?.focus();
  }, []);
  const titleId = `${testId}-title`;
  return (
    <div className="modal-backdrop" onMouseDown={onCancel}>
      <div
        ref={box}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid="confirm-dialog"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <h2 id={titleId}>{title}</h2>
        <p>{message}</p>
        <div className="modal-actions">
          <button ref={cancelButton} type="button" className="button" onClick={onCancel}>
            {cancelLabel}
          </button>
          <button type="button" className="button danger" data-testid={testId} onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
