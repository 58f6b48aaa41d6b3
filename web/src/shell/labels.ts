/**
 * Texts the frame derives from documents and shortcuts: shortcut labels,
 * document titles, suggested file names and the status bar's word count.
 */
import { isMacPlatform } from "../platform/desktop";
import { baseName, guidePath, isOpenableName, stripOpenableExtension } from "../documents/paths";

export { countWords } from "./word-count";

/** Symbols that Mac shortcut labels use for each modifier name. */
export const macModifierSymbols: Readonly<Record<string, string>> = {
  Ctrl: "\u2303",
  Alt: "\u2325",
  Shift: "\u21e7",
  Mod: "\u2318",
};

/** The order in which Mac labels show modifiers, whatever the written order. */
export const macModifierOrder: readonly string[] = ["Ctrl", "Alt", "Shift", "Mod"];

/** The label of a shortcut written like "Mod+Shift+S": symbols on a Mac, "Ctrl+Shift+S" elsewhere. */
export function shortcutLabel(shortcut: string, mac: boolean = isMacPlatform): string {
  const parts = shortcut.split("+");
  const key = parts[parts.length - 1];
  const modifiers = parts.slice(0, -1);
  if (!mac) return [...modifiers.map((part) => (part === "Mod" ? "Ctrl" : part)), key].join("+");
  const symbols = macModifierOrder.filter((name) => modifiers.includes(name)).map((name) => macModifierSymbols[name]);
  return symbols.join("") + key;
}

/** On a Mac turns every "Ctrl+" not followed by "Tab" into "Cmd+"; elsewhere returns the text unchanged. */
export function macShortcutText(text: string, mac: boolean = isMacPlatform): string {
  return mac ? text.replace(/Ctrl\+(?!Tab)/g, "Cmd+") : text;
}

const headingLine = /^\s{0,3}#{1,6}\s+(.+?)\s*#*\s*$/m;

/** The title of a document: "Guide", its file name, its first heading, or "Untitled". */
export function documentTitle(path: string | null, markdown: string): string {
  if (path === guidePath) return "Guide";
  if (path) {
    const name = stripOpenableExtension(baseName(path)).trim();
    if (name) return name;
  }
  const match = headingLine.exec(markdown);
  if (match) {
    const heading = match[1].replace(/[*_`~[\]]/g, "").trim();
    if (heading) return heading.slice(0, 48);
  }
  return "Untitled";
}

/** The file name offered when a document is saved under a new name. */
export function suggestedFileName(path: string | null, markdown: string): string {
  if (path && path !== guidePath) {
    const name = baseName(path);
    if (isOpenableName(name)) return name;
  }
  const slug = documentTitle(null, markdown)
    .toLowerCase()
    .normalize("NFKD")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 48);
  return `${slug || "untitled"}.md`;
}
