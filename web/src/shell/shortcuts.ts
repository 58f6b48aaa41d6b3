/**
 * The global keyboard shortcuts: which operation a keystroke (typed, or
 * replayed by the application menu) stands for.
 */
import { primaryModifierPressed, tabCycleModifierPressed } from "../platform/desktop";

/** An operation a shortcut triggers. */
export type ShortcutCommand =
  | "new"
  | "open"
  | "save"
  | "save-as"
  | "close-tab"
  | "next-tab"
  | "previous-tab"
  | "toggle-mode"
  | "cycle-theme"
  | "dismiss-confirm";

/** The parts of a keyboard event the shortcuts read. */
export interface ShortcutKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

/**
 * The operation for a keystroke, or null when the key passes untouched. While a
 * question is shown only Escape counts.
 */
export function shortcutCommand(event: ShortcutKey, asking: boolean, mac?: boolean): ShortcutCommand | null {
  const key = event.key.toLowerCase();
  if (asking) return key === "escape" ? "dismiss-confirm" : null;
  if (key === "tab") {
    if (!tabCycleModifierPressed(event, mac)) return null;
    return event.shiftKey ? "previous-tab" : "next-tab";
  }
  if (!primaryModifierPressed(event, mac)) return null;
  switch (key) {
    case "n":
      return "new";
    case "o":
      return "open";
    case "s":
      return event.shiftKey ? "save-as" : "save";
    case "w":
      return "close-tab";
    case "/":
      return "toggle-mode";
    case "d":
      return event.shiftKey ? "cycle-theme" : null;
    default:
      return null;
  }
}
