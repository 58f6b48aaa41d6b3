/**
 * Line breaks of a document as read from disk. A text area only knows "\n",
 * so the source view shows the text that way and writes the file's own
 * break back into every edit.
 */

/** The break a text is written with: "\r\n" when it holds one, else "\n". */
export function lineBreakOf(text: string): "\r\n" | "\n" {
  return text.includes("\r\n") ? "\r\n" : "\n";
}

/** The text as a text area holds it: every "\r\n" as "\n". */
export function toTextAreaText(text: string): string {
  return text.includes("\r\n") ? text.replace(/\r\n/g, "\n") : text;
}

/** A text area's text with each "\n" written as `lineBreak`. */
export function fromTextAreaText(text: string, lineBreak: "\r\n" | "\n"): string {
  return lineBreak === "\n" ? text : text.replace(/\r?\n/g, lineBreak);
}

/** The offset in `text` of the offset `offset` of its text-area form. */
export function fromTextAreaOffset(text: string, offset: number): number {
  let added = 0;
  for (let at = text.indexOf("\r\n"); at >= 0 && at - added < offset; at = text.indexOf("\r\n", at + 2)) added++;
  return offset + added;
}

/** The offset in the text-area form of `text` of its offset `offset`. */
export function toTextAreaOffset(text: string, offset: number): number {
  let removed = 0;
  for (let at = text.indexOf("\r\n"); at >= 0 && at < offset; at = text.indexOf("\r\n", at + 2)) removed++;
  return offset - removed;
}
