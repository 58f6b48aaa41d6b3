/**
 * The session record kept in page storage between runs: reading it back with
 * every check, and writing it from the store's state.
 */
import type { EditorState, TabMode, ThemePreference } from "./store";

/** The page-storage key of the session record. */
export const sessionKey = "corvel.session.v1";

/** One stored tab: a `DocumentTab` without its token. */
export interface StoredTab {
  id: string;
  path: string | null;
  markdown: string;
  savedMarkdown: string;
  mode: TabMode;
}

/** The session record as stored. */
export interface StoredSession {
  version: 1;
  theme: ThemePreference;
  activeIndex: number;
  tabs: StoredTab[];
}

/** The part of a page storage the session needs. */
export interface SessionStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** True for "rich" and "source". */
export function isTabMode(value: unknown): value is TabMode {
  return value === "rich" || value === "source";
}

/** True for "system", "light" and "dark". */
export function isThemePreference(value: unknown): value is ThemePreference {
  return value === "system" || value === "light" || value === "dark";
}

/** True for a JSON value shaped like a stored tab; an absent `path` fails. */
export function isStoredTab(value: unknown): value is StoredTab {
  if (typeof value !== "object" || value === null) return false;
  const tab = value as Record<string, unknown>;
  return (
    typeof tab.id === "string" &&
    "path" in tab &&
    (tab.path === null || typeof tab.path === "string") &&
    typeof tab.markdown === "string" &&
    typeof tab.savedMarkdown === "string" &&
    isTabMode(tab.mode)
  );
}

/** Reads stored session text into a checked record, or null when there is no usable session. */
export function parseSession(text: string | null): StoredSession | null {
  if (!text) return null;
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    return null;
  }
  if (record === null || record === false || typeof record !== "object") return null;
  const { version, tabs, theme, activeIndex } = record as Record<string, unknown>;
  if (version !== 1 || !Array.isArray(tabs)) return null;
  const kept = tabs.filter(isStoredTab).map(
    ({ id, path, markdown, savedMarkdown, mode }): StoredTab => ({ id, path, markdown, savedMarkdown, mode }),
  );
  const preference = isThemePreference(theme) ? theme : "system";
  if (kept.length === 0) return { version: 1, theme: preference, activeIndex: 0, tabs: [] };
  const index = typeof activeIndex === "number" ? activeIndex : 0;
  return {
    version: 1,
    theme: preference,
    activeIndex: Math.min(Math.max(index, 0), kept.length - 1),
    tabs: kept,
  };
}

/** The session record for a store state; tokens are never part of it. */
export function snapshotSession(state: EditorState): StoredSession {
  return {
    version: 1,
    theme: state.theme,
    activeIndex: Math.max(0, state.tabs.findIndex((tab) => tab.id === state.activeId)),
    tabs: state.tabs.map(({ id, path, markdown, savedMarkdown, mode }) => ({ id, path, markdown, savedMarkdown, mode })),
  };
}

/** The page's localStorage, or null where the page has none or refuses access to it. */
export function pageStorage(): Storage | null {
  try {
    return typeof window !== "undefined" && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

/** Reads the stored session; null without storage, when reading fails, or when nothing usable is stored. */
export function loadSession(storage: SessionStorage | null = pageStorage()): StoredSession | null {
  if (!storage) return null;
  let text: string | null;
  try {
    text = storage.getItem(sessionKey);
  } catch {
    return null;
  }
  return parseSession(text);
}

/** Writes the session as compact JSON; a missing storage or a refused write changes nothing. */
export function storeSession(session: StoredSession, storage: SessionStorage | null = pageStorage()): void {
  if (!storage) return;
  try {
    storage.setItem(sessionKey, JSON.stringify(session));
  } catch {
    // A full or refused storage keeps the previous record; the next write tries again.
  }
}
