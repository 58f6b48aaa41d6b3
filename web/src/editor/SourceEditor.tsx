/** The Markdown source view: a plain text area holding the tab's text. */
import { memo, useCallback, useLayoutEffect, useRef, useState, type ChangeEvent } from "react";
import { fromTextAreaOffset, fromTextAreaText, lineBreakOf, toTextAreaOffset, toTextAreaText } from "../documents/line-breaks";
import { bringLineTo, topInView, type PlaceBook } from "./caret-place";

/** The text shown, where each change goes, and where the tab's place is kept between views. */
export interface SourceEditorProps {
  markdown: string;
  onChange(markdown: string): void;
  tabId?: string;
  places?: PlaceBook;
}

/** The viewport height of the line holding offset `offset` of the area's text. */
function lineY(element: HTMLTextAreaElement, offset: number): number {
  const style = getComputedStyle(element);
  const text = element.value;
  let before = 0;
  let lines = 1;
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
    lines++;
    if (at < offset) before++;
  }
  // Wrapping is off, so every line has the same height; the engine rounds it, which the
  // style's own line height does not show, so it is read off the laid-out text.
  const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  const lineHeight = lines > 1 ? (element.scrollHeight - padding) / lines : parseFloat(style.lineHeight) || 0;
  return element.getBoundingClientRect().top + parseFloat(style.paddingTop) + before * lineHeight - element.scrollTop;
}

/**
 * A text area that reports the whole text on every change and takes the focus when shown.
 * The area keeps its own text: it is given a text only when one arrives from elsewhere, so
 * the text it hands up and gets back is never read, compared or written again per keystroke.
 */
export const SourceEditor = memo(function SourceEditor({ markdown, onChange, tabId, places }: SourceEditorProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  const [initialText] = useState(() => toTextAreaText(markdown));
  // The document's text as the area holds it, and the break its edits are written with:
  // the text area turns "\r\n" into "\n", edits get the document's own break back.
  const held = useRef(markdown);
  const lineBreak = useRef(lineBreakOf(markdown));

  // Opens where the user left the tab, and notes where they leave it (while the area is still laid out).
  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    element.focus();
    const place = tabId && places ? places.placeOf(tabId) : null;
    if (place) {
      const text = held.current;
      const anchor = toTextAreaOffset(text, Math.min(place.anchor, text.length));
      const head = toTextAreaOffset(text, Math.min(place.head, text.length));
      element.setSelectionRange(Math.min(anchor, head), Math.max(anchor, head), head < anchor ? "backward" : "forward");
      bringLineTo(element, lineY(element, head), place.top);
    }
    return () => {
      if (!tabId || !places) return;
      const head = element.selectionDirection === "backward" ? element.selectionStart : element.selectionEnd;
      const anchor = element.selectionDirection === "backward" ? element.selectionEnd : element.selectionStart;
      const text = held.current;
      places.keep(tabId, {
        anchor: fromTextAreaOffset(text, anchor),
        head: fromTextAreaOffset(text, head),
        top: topInView(element, lineY(element, head)),
      });
    };
  }, [tabId, places]);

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
