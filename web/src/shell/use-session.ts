/**
 * The session's life inside the provider: restore at mount from the newer of
 * the page's record and the shell's file; writes after each change (the file
 * 100 ms after, the page 200 ms after; inside the shell both leave out the clean
 * texts of files on disk once the shell's clean-texts record holds them); the
 * writes when the page goes away; and the status-bar warning when unsaved text
 * cannot be kept for a restart.
 */
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { errorText, isMissingFileError, readTextFile } from "../documents/document-io";
import { baseName, isAbsolutePath } from "../documents/paths";
import { commitHeldEdits } from "../editor/held-edits";
import { isDesktopShell } from "../platform/desktop";
import { documentTitle } from "./labels";
import {
  CleanTexts,
  loadCleanTexts,
  loadSession,
  loadSessionFile,
  newerSession,
  snapshotSession,
  storeCleanTexts,
  storeSession,
  storeSessionFile,
  textKeptFor,
  type StoredSession,
  type StoredTab,
} from "./session";
import { createTab, isDirty, type DocumentTab, type EditorAction, type EditorState } from "./store";

/** Quiet time after the last change before the session is written. */
export const persistDelay = 200;

/** Quiet time before the desktop shell's session file is written. */
export const fileDelay = 100;

/** Why a restored tab could not take its file's text again. */
interface ReadFailure {
  path: string;
  missing: boolean;
  reason: string;
}

/**
 * Restores one stored tab, reading its file again when it is clean and on disk; reports a file it
 * could not read. `keptTexts` gives the clean-texts record, read only when a file cannot be.
 */
async function restoreTab(
  stored: StoredTab,
  desktop: boolean,
  keptTexts: () => Promise<Map<string, string>>,
): Promise<{ tab: DocumentTab; failure: ReadFailure | null }> {
  let markdown = stored.markdown;
  let savedMarkdown = stored.savedMarkdown;
  let failure: ReadFailure | null = null;
  if (desktop && stored.path !== null && isAbsolutePath(stored.path) && markdown === savedMarkdown) {
    try {
      markdown = await readTextFile(stored.path);
      savedMarkdown = markdown;
    } catch (error) {
      // The trailing NUL makes the tab dirty, so the next save writes the kept text back.
      markdown = stored.textKey === undefined ? stored.markdown : textKeptFor(stored, await keptTexts());
      savedMarkdown = `${markdown}\u0000`;
      failure = { path: stored.path, missing: isMissingFileError(error), reason: errorText(error) };
    }
  }
  const tab = createTab({ id: stored.id, path: stored.path, markdown, savedMarkdown, mode: stored.mode });
  return { tab, failure };
}

/** The status-bar line for files that restore could not read; null when every file was read. */
export function restoreMessage(failures: readonly ReadFailure[]): string | null {
  const missing = failures.filter((failure) => failure.missing);
  const unreadable = failures.filter((failure) => !failure.missing);
  const lines: string[] = [];
  if (unreadable.length === 1) {
    lines.push(`${baseName(unreadable[0].path)} could not be read: ${unreadable[0].reason}`);
  } else if (unreadable.length > 1) {
    lines.push(`${unreadable.length} files could not be read: ${unreadable[0].reason}`);
  }
  if (missing.length === 1) lines.push(`${baseName(missing[0].path)} is missing on disk. Save to write it again.`);
  else if (missing.length > 1) lines.push(`${missing.length} files are missing on disk. Save to write them again.`);
  return lines.length > 0 ? lines.join(" ") : null;
}

/** The warning for unsaved tabs that no record could keep; null when none is at risk. */
export function atRiskMessage(tabs: readonly DocumentTab[]): string | null {
  const dirty = tabs.filter(isDirty);
  if (dirty.length === 0) return null;
  if (dirty.length === 1) {
    return `${documentTitle(dirty[0].path, dirty[0].markdown)} is not kept for a restart. Save it to keep its changes.`;
  }
  return `${dirty.length} documents are not kept for a restart. Save them to keep their changes.`;
}

/** Reads the page's record and, inside the desktop shell, the shell's file, and answers the newer. */
async function loadNewestSession(desktop: boolean): Promise<StoredSession | null> {
  const page = loadSession();
  return desktop ? newerSession(page, await loadSessionFile()) : page;
}

interface SessionOptions {
  state: EditorState;
  latest: RefObject<EditorState>;
  dispatch(action: EditorAction): void;
  notify(message: string): void;
}

/** Restores the session once at mount and keeps writing it; answers whether it is restored and the immediate write. */
export function useSession({ state, latest, dispatch, notify }: SessionOptions) {
  const [hydrated, setHydrated] = useState(false);
  const hydratedRef = useRef(false);
  // One file write at a time; a newer record waits for the one on its way.
  const fileWrite = useRef<{ busy: boolean; next: StoredSession | null }>({ busy: false, next: null });
  const lastWarning = useRef<string | null>(null);
  const keptInPage = useRef(true);
  const [cleanTexts] = useState(() => new CleanTexts());

  const warn = useCallback(
    (kept: boolean) => {
      const message = kept ? null : atRiskMessage(latest.current.tabs);
      if (message !== null && message !== lastWarning.current) notify(message);
      lastWarning.current = message;
    },
    [latest, notify],
  );

  const snapshot = useCallback(
    (): StoredSession => ({ ...snapshotSession(latest.current), savedAt: Date.now() }),
    [latest],
  );

  const writePage = useCallback(() => {
    if (!hydratedRef.current) return;
    const record = isDesktopShell() ? cleanTexts.leaveOut(snapshot()) : snapshot();
    keptInPage.current = storeSession(record) !== "refused";
    if (!isDesktopShell()) warn(keptInPage.current);
  }, [cleanTexts, snapshot, warn]);

  const writeFile = useCallback(() => {
    if (!hydratedRef.current || !isDesktopShell()) return;
    const queue = fileWrite.current;
    queue.next = snapshot();
    if (queue.busy) return;
    const drain = async () => {
      queue.busy = true;
      while (queue.next) {
        const record = queue.next;
        queue.next = null;
        // Clean texts go first, so a record never names a text that is not on disk yet; a file
        // that cannot be read at the next start comes back with the text it last had.
        const texts = cleanTexts.next(record.tabs);
        if (texts) {
          try {
            await storeCleanTexts(texts);
            cleanTexts.written(texts);
          } catch {
            // The record below then keeps those texts itself.
          }
        }
        let inFile = true;
        try {
          await storeSessionFile(cleanTexts.leaveOut(record));
        } catch {
          inFile = false;
        }
        warn(inFile || keptInPage.current);
      }
      queue.busy = false;
    };
    void drain();
  }, [cleanTexts, snapshot, warn]);

  const writeSession = useCallback(() => {
    writePage();
    writeFile();
  }, [writePage, writeFile]);

  // Restore, once per mount; an unmount abandons it.
  useEffect(() => {
    let alive = true;
    (async () => {
      const desktop = isDesktopShell();
      const session = await loadNewestSession(desktop);
      if (!alive) return;
      const theme = session?.theme ?? "system";
      let tabs: DocumentTab[];
      let activeId: string;
      const failures: ReadFailure[] = [];
      let texts: Promise<Map<string, string>> | null = null;
      const keptTexts = () => (texts ??= loadCleanTexts());
      if (!session || session.tabs.length === 0) {
        const tab = createTab();
        tabs = [tab];
        activeId = tab.id;
      } else {
        tabs = [];
        for (const stored of session.tabs) {
          const restored = await restoreTab(stored, desktop, keptTexts);
          if (!alive) return;
          tabs.push(restored.tab);
          if (restored.failure) failures.push(restored.failure);
        }
        activeId = (tabs[session.activeIndex] ?? tabs[tabs.length - 1] ?? tabs[0]).id;
      }
      dispatch({ type: "hydrate", tabs, activeId, theme });
      const message = restoreMessage(failures);
      if (message) notify(message);
      hydratedRef.current = true;
      setHydrated(true);
    })();
    return () => {
      alive = false;
    };
  }, [dispatch, notify]);

  // Debounced writes of tabs, active tab and theme; the file sooner, since page
  // storage itself reaches the disk only about half a second after a write.
  useEffect(() => {
    if (!hydrated) return;
    const page = window.setTimeout(writePage, persistDelay);
    const file = window.setTimeout(writeFile, fileDelay);
    return () => {
      window.clearTimeout(page);
      window.clearTimeout(file);
    };
  }, [hydrated, state.tabs, state.activeId, state.theme, writePage, writeFile]);

  // Immediate writes when the page goes away, and the browser's leave question.
  useEffect(() => {
    const onPageHide = () => {
      commitHeldEdits();
      writeSession();
    };
    window.addEventListener("pagehide", onPageHide);
    if (isDesktopShell()) return () => window.removeEventListener("pagehide", onPageHide);
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      commitHeldEdits();
      writeSession();
      if (latest.current.tabs.some(isDirty)) {
        event.preventDefault();
        event.returnValue = "";
      }
    };
    window.addEventListener("beforeunload", onBeforeUnload);
    return () => {
      window.removeEventListener("pagehide", onPageHide);
      window.removeEventListener("beforeunload", onBeforeUnload);
    };
  }, [latest, writeSession]);

  return { hydrated, writeSession };
}
