/** The Markdown source view: a plain text area holding the tab's text. */
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type ChangeEvent } from "react";
import { fromTextAreaText, lineBreakOf, toTextAreaText } from "../documents/line-breaks";

/** The text shown and where each change goes. */
export interface SourceEditorProps {
  markdown: string;
  onChange(markdown: string): void;
}

/**
 * A text area that reports the whole text on every change and takes the focus when shown.
 * The area keeps its own text: it is given a text only when one arrives from elsewhere, so
 * the text it hands up and gets back is never read, compared or written again per keystroke.
 */
export const SourceEditor = memo(function SourceEditor({ markdown, onChange }: SourceEditorProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  const [initialText] = useState(() => toTextAreaText(markdown));
  // The document's text as the area holds it, and the break its edits are written with:
  // the text area turns "\r\n" into "\n", edits get the document's own break back.
  const held = useRef(markdown);
  const lineBreak = useRef(lineBreakOf(markdown));

  useEffect(() => {
    area.current?.focus();
  }, []);

  useLayoutEffect(() => {
    const element = area.current;
    if (!element || markdown === held.current) return;
    held.current = markdown;
    lineBreak.current = lineBreakOf(markdown);
    element.value = toTextAreaText(markdown);
  }, [markdown]);

  const report = useCallback(
    (event: ChangeEvent<HTMLTextAreaElement>) => {
      const value = event.currentTarget.value;
      let text = value;
      if (lineBreak.current === "\r\n") {
        text = fromTextAreaText(value, "\r\n");
        // A text left without any line break has no break of its own any more.
        if (!value.includes("\n")) lineBreak.current = "\n";
      }
      held.current = text;
      onChange(text);
    },
    [onChange],
  );

  return (
    <div className="editor-frame">
      <textarea
        ref={area}
        className="editor-column source-editor"
        defaultValue={initialText}
        spellCheck
        wrap="off"
        aria-label="Markdown source"
        data-testid="source-editor"
        onChange={report}
      />
    </div>
  );
});
