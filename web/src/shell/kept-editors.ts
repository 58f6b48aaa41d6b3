/**
 * Which formatted editors stay alive out of sight. Building the formatted view
 * of a long document takes seconds, so the editors of the last few tabs shown
 * are kept, hidden, and a switch back to one of them only shows it again. What
 * they hold is bounded by a count and by their text's length: each keeps the
 * whole document's DOM.
 */
import type { DocumentTab } from "./store";

/** At most this many formatted editors are alive, the shown one included. */
export const keptEditorCount = 4;
/** The hidden editors hold at most this many characters of text between them. */
export const keptTextLength = 2 * 1024 * 1024;

/**
 * The tabs whose formatted editors stay alive, most recently shown first: the
 * active tab when it is formatted, then those of `previous` still open in the
 * formatted view, while they fit the limits.
 */
export function keptEditorIds(previous: readonly string[], tabs: readonly DocumentTab[], activeId: string | null): string[] {
  const formatted = new Map(tabs.filter((tab) => tab.mode === "rich").map((tab) => [tab.id, tab]));
  const kept: string[] = [];
  if (activeId !== null && formatted.has(activeId)) kept.push(activeId);
  let held = 0;
  for (const id of previous) {
    const tab = formatted.get(id);
    if (!tab || id === activeId) continue;
    if (kept.length >= keptEditorCount || held + tab.markdown.length > keptTextLength) break;
    held += tab.markdown.length;
    kept.push(id);
  }
  return kept;
}
