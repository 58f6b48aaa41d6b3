/**
 * The session record kept in page storage between runs: reading it back with
 * every check, and writing it from the store's state.
 */
import { invokeCommand } from "../platform/desktop";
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
  /** When the record was made (milliseconds since 1970); picks the newer of the page's and the file's copy. */
  savedAt?: number;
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
  const { version, tabs, theme, activeIndex, savedAt } = record as Record<string, unknown>;
  if (version !== 1 || !Array.isArray(tabs)) return null;
  const kept = tabs.filter(isStoredTab).map(
    ({ id, path, markdown, savedMarkdown, mode }): StoredTab => ({ id, path, markdown, savedMarkdown, mode }),
  );
  const preference = isThemePreference(theme) ? theme : "system";
  const stamp = typeof savedAt === "number" && Number.isFinite(savedAt) ? { savedAt } : {};
  if (kept.length === 0) return { version: 1, theme: preference, activeIndex: 0, tabs: [], ...stamp };
  const index = typeof activeIndex === "number" ? activeIndex : 0;
  return {
    version: 1,
    theme: preference,
    activeIndex: Math.min(Math.max(index, 0), kept.length - 1),
    tabs: kept,
    ...stamp,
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

/** How much of a session a write kept: all of it, all but the text of clean files on disk, or nothing. */
export type StoreOutcome = "whole" | "reduced" | "refused";

/** True for a tab whose text is on disk, so restore reads it again instead of keeping it. */
function textIsOnDisk(tab: StoredTab): boolean {
  return tab.path !== null && tab.path.startsWith("/") && tab.markdown === tab.savedMarkdown;
}

/**
 * The session with the text of clean files on disk longer than `limit` characters
 * left out (all of them by default); restore reads those files again.
 */
export function reduceSession(session: StoredSession, limit = 0): StoredSession {
  return {
    ...session,
    tabs: session.tabs.map((tab) =>
      textIsOnDisk(tab) && tab.markdown.length > limit ? { ...tab, markdown: "", savedMarkdown: "" } : tab,
    ),
  };
}

/**
 * The longest clean text the shell's record keeps. Longer ones are left to the page's
 * record: writing megabytes after every keystroke would delay the record past a crash.
 */
export const shellRecordCleanTextLimit = 256 * 1024;

// The JSON form of the texts written by the last two records (the page's and the
// shell's are written by turns). A keystroke changes one text; the others, often
// far larger, are not escaped again for every record.
let quotedNow = new Map<string, string>();
let quotedBefore = new Map<string, string>();

function quoted(text: string, used: Map<string, string>): string {
  let json = used.get(text) ?? quotedNow.get(text) ?? quotedBefore.get(text);
  json ??= JSON.stringify(text);
  used.set(text, json);
  return json;
}

/** The session as compact JSON, the very text `JSON.stringify` gives for it. */
export function sessionJson(session: StoredSession): string {
  const used = new Map<string, string>();
  const tabs = session.tabs.map(
    (tab) =>
      `{"id":${JSON.stringify(tab.id)},"path":${JSON.stringify(tab.path)},` +
      `"markdown":${quoted(tab.markdown, used)},"savedMarkdown":${quoted(tab.savedMarkdown, used)},` +
      `"mode":${JSON.stringify(tab.mode)}}`,
  );
  quotedBefore = quotedNow;
  quotedNow = used;
  const stamp = session.savedAt === undefined ? "" : `,"savedAt":${JSON.stringify(session.savedAt)}`;
  return (
    `{"version":${JSON.stringify(session.version)},"theme":${JSON.stringify(session.theme)},` +
    `"activeIndex":${JSON.stringify(session.activeIndex)},"tabs":[${tabs.join(",")}]${stamp}}`
  );
}

/**
 * Writes the session as compact JSON; when the storage refuses it (it is full),
 * writes it again without the text of clean files on disk. Nothing without a storage.
 */
export function storeSession(session: StoredSession, storage: SessionStorage | null = pageStorage()): StoreOutcome {
  if (!storage) return "refused";
  try {
    storage.setItem(sessionKey, sessionJson(session));
    return "whole";
  } catch {
    // A full storage keeps the previous record; try the smaller form.
  }
  try {
    storage.setItem(sessionKey, sessionJson(reduceSession(session)));
    return "reduced";
  } catch {
    return "refused";
  }
}

/**
 * The newer of two records by `savedAt` (a record without the stamp counts as
 * oldest), with the text it left out of clean files on disk taken from the other.
 */
export function newerSession(a: StoredSession | null, b: StoredSession | null): StoredSession | null {
  if (!a || !b) return a ?? b;
  const [newer, older] = (b.savedAt ?? 0) > (a.savedAt ?? 0) ? [b, a] : [a, b];
  return withTextFrom(newer, older);
}

/** `session` with each clean file's left-out text taken from the same tab of `other`. */
function withTextFrom(session: StoredSession, other: StoredSession): StoredSession {
  let filled = false;
  const tabs = session.tabs.map((tab) => {
    if (!textIsOnDisk(tab) || tab.markdown !== "") return tab;
    // The text restore falls back on when the file cannot be read at the next start.
    const twin = other.tabs.find((candidate) => candidate.id === tab.id && candidate.path === tab.path);
    if (!twin || twin.markdown === "") return tab;
    filled = true;
    return { ...tab, markdown: twin.markdown, savedMarkdown: twin.markdown };
  });
  return filled ? { ...session, tabs } : session;
}

/** The record kept in the program's data folder by the desktop shell; null when there is none or it cannot be read. */
export async function loadSessionFile(): Promise<StoredSession | null> {
  try {
    return parseSession(await invokeCommand<string | null>("read_session_record"));
  } catch {
    return null;
  }
}

/** Replaces the record in the program's data folder; rejects with the shell's failure text. */
export async function storeSessionFile(session: StoredSession): Promise<void> {
  await invokeCommand("write_session_record", { contents: sessionJson(session) });
}
