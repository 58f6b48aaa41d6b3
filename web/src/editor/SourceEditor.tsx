/** The Markdown source view: a plain text area holding the tab's text. */
import { memo, useEffect, useRef } from "react";

/** The text shown and where each change goes. */
export interface SourceEditorProps {
  markdown: string;
  onChange(markdown: string): void;
}

/** A text area that reports the whole text on every change and takes the focus when shown. */
export const SourceEditor = memo(function SourceEditor({ markdown, onChange }: SourceEditorProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    area.current?.focus();
  }, []);
  return (
    <div className="editor-frame">
      <textarea
        ref={area}
        className="editor-column source-editor"
        value={markdown}
        spellCheck
        wrap="off"
        aria-label="Markdown source"
        data-testid="source-editor"
        onChange={(event) => onChange(event.currentTarget.value)}
      />
    </div>
  );
});
