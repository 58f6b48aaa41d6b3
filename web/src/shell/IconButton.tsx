/** The square icon button of the toolbar and the file pane. */
import type { ReactNode } from "react";

/** Label, state and handler of an icon button; the icon is its content. */
export interface IconButtonProps {
  label: string;
  onClick?(): void;
  pressed?: boolean;
  disabled?: boolean;
  testId?: string;
  children?: ReactNode;
}

/** A button showing only an icon, labelled and tooltipped with `label`. */
export function IconButton({ label, onClick, pressed, disabled, testId, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className="icon-button"
      aria-label={label}
      title={label}
      aria-pressed={pressed}
      disabled={disabled}
      data-testid={testId}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
