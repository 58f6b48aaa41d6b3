/** The Markdown source view: a plain text area holding the tab's text. */
import { memo, useEffect, useMemo, useRef } from "react";
import { fromTextAreaText, lineBreakOf, toTextAreaText } from "../documents/line-breaks";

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
  // The text area turns "\r\n" into "\n"; edits get the document's own break back.
  const lineBreak = lineBreakOf(markdown);
  const shown = useMemo(() => toTextAreaText(markdown), [markdown]);
  return (
    <div className="editor-frame">
      <textarea
        ref={area}
        className="editor-column source-editor"
        value={shown}
        spellCheck
        wrap="off"
        aria-label="Markdown source"
        data-testid="source-editor"
        onChange={(event) => onChange(fromTextAreaText(event.currentTarget.value, lineBreak))}
      />
    </div>
  );
});
