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
  /** Set on a clean tab whose text was left out: the key of that text in the clean-texts record. */
  textKey?: string;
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

/** The JSON value of `text`, or undefined when it is not JSON. */
function jsonValue(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** Reads stored session text into a checked record, or null when there is no usable session. */
export function parseSession(text: string | null): StoredSession | null {
  if (!text) return null;
  const record = jsonValue(text);
  if (record === null || record === false || typeof record !== "object") return null;
  const { version, tabs, theme, activeIndex, savedAt } = record as Record<string, unknown>;
  if (version !== 1 || !Array.isArray(tabs)) return null;
  const kept = tabs.filter(isStoredTab).map(
    ({ id, path, markdown, savedMarkdown, mode, textKey }): StoredTab => ({
      id,
      path,
      markdown,
      savedMarkdown,
      mode,
      ...(typeof textKey === "string" ? { textKey } : {}),
    }),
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

/** The session without the text of clean files on disk; restore reads those files again. */
export function reduceSession(session: StoredSession): StoredSession {
  return {
    ...session,
    tabs: session.tabs.map((tab) => (textIsOnDisk(tab) ? { ...tab, markdown: "", savedMarkdown: "" } : tab)),
  };
}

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
      `"mode":${JSON.stringify(tab.mode)}` +
      `${tab.textKey === undefined ? "" : `,"textKey":${JSON.stringify(tab.textKey)}`}}`,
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
    // A tab that names its text in the clean-texts record takes it from there or not at all:
    // the other record's copy may be older.
    if (!textIsOnDisk(tab) || tab.markdown !== "" || tab.textKey !== undefined) return tab;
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

/**
 * The clean texts of files on disk, which the desktop shell keeps in a record of
 * their own written only when one of them changes (a file opened, saved, reloaded
 * or changed on disk). The session records written after each change leave a
 * text out once that record holds it, so their size and cost do not grow with
 * the clean documents open beside the one being typed in.
 */
export class CleanTexts {
  // Each open tab's last clean text on disk, with the key it is kept under, by tab id, as of the last `next`.
  private wanted = new Map<string, { path: string | null; text: string; key: string }>();
  // The keys the clean-texts record on disk holds, and which of its texts were wanted when it was written.
  private stored = new Set<string>();
  private storedWanted = new Map<string, string>();

  /** The clean-texts record to write before a record of these tabs, or null when the one on disk holds each text. */
  next(tabs: readonly StoredTab[]): Map<string, string> | null {
    const wanted = new Map<string, { path: string | null; text: string; key: string }>();
    let missing = false;
    for (const tab of tabs) {
      const known = this.wanted.get(tab.id);
      if (!textIsOnDisk(tab) || tab.markdown === "") {
        // An edited tab keeps its last clean text and key: undoing back to it writes nothing.
        if (known && known.path === tab.path) wanted.set(tab.id, known);
        continue;
      }
      // A new text gets a new key, so a key can never name an older text of the tab.
      const entry =
        known && known.path === tab.path && known.text === tab.markdown
          ? known
          : { path: tab.path, text: tab.markdown, key: crypto.randomUUID() };
      wanted.set(tab.id, entry);
      if (!this.stored.has(entry.key)) missing = true;
    }
    this.wanted = wanted;
    if (!missing) return null;
    const texts = new Map([...wanted.values()].map((entry): [string, string] => [entry.key, entry.text]));
    // Records written before this one may still name the texts it replaces: keep those one write longer.
    for (const [key, text] of this.storedWanted) if (!texts.has(key)) texts.set(key, text);
    return texts;
  }

  /** Notes that the record the last `next` gave is on disk. */
  written(texts: Map<string, string>): void {
    this.stored = new Set(texts.keys());
    this.storedWanted = new Map([...this.wanted.values()].map((entry): [string, string] => [entry.key, entry.text]));
  }

  /** The session with each clean text the record on disk holds left out, and named by its key. */
  leaveOut(session: StoredSession): StoredSession {
    let left = false;
    const tabs = session.tabs.map((tab) => {
      const entry = this.wanted.get(tab.id);
      if (!entry || !this.stored.has(entry.key) || !textIsOnDisk(tab)) return tab;
      if (entry.path !== tab.path || entry.text !== tab.markdown) return tab;
      left = true;
      return { ...tab, markdown: "", savedMarkdown: "", textKey: entry.key };
    });
    return left ? { ...session, tabs } : session;
  }
}

/** The clean-texts record as compact JSON. */
export function cleanTextsJson(texts: Map<string, string>): string {
  return JSON.stringify({ version: 1, texts: Object.fromEntries(texts) });
}

/** Reads a clean-texts record; an unusable one holds nothing. */
export function parseCleanTexts(text: string | null): Map<string, string> {
  const texts = new Map<string, string>();
  const record = text ? jsonValue(text) : undefined;
  const fields = typeof record === "object" && record !== null ? (record as Record<string, unknown>) : {};
  if (fields.version !== 1 || typeof fields.texts !== "object" || fields.texts === null) return texts;
  for (const [key, value] of Object.entries(fields.texts)) if (typeof value === "string") texts.set(key, value);
  return texts;
}

/** The text kept for a clean tab whose text was left out: the clean-texts record's under its key, else none. */
export function textKeptFor(tab: StoredTab, texts: Map<string, string>): string {
  return (tab.textKey !== undefined && tab.markdown === "" && texts.get(tab.textKey)) || tab.markdown;
}

/** The shell's clean-texts record; empty when there is none or it cannot be read. */
export async function loadCleanTexts(): Promise<Map<string, string>> {
  try {
    return parseCleanTexts(await invokeCommand<string | null>("read_session_record", { part: "texts" }));
  } catch {
    return new Map();
  }
}

/** Replaces the shell's clean-texts record; rejects with the shell's failure text. */
export async function storeCleanTexts(texts: Map<string, string>): Promise<void> {
  await invokeCommand("write_session_record", { contents: cleanTextsJson(texts), part: "texts" });
}
