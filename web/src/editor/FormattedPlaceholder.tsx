/** Stands in the stage for a formatted-view tab until the formatted editor ships. */
import { memo } from "react";
import { shortcutLabel } from "../shell/labels";

/** Handler that switches the tab to its Markdown source. */
export interface FormattedPlaceholderProps {
  onShowSource(): void;
}

/** A short note that the formatted view is not here yet, with a way to the source view. */
export const FormattedPlaceholder = memo(function FormattedPlaceholder({ onShowSource }: FormattedPlaceholderProps) {
  return (
    <div className="editor-frame" data-testid="formatted-pending">
      <div className="editor-column formatted-pending">
        <p>The formatted view comes in a later version of Penrill.</p>
        <p>
          Edit this document as Markdown for now ({shortcutLabel("Mod+/")}); your text is kept either way.
        </p>
        <button type="button" className="button" onClick={onShowSource}>
          Show markdown
        </button>
      </div>
    </div>
  );
});
