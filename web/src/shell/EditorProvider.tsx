/**
 * The root of the front end's document state: owns the editor store and runs
 * the page's long-lived behaviour around it (the session through `useSession`,
 * theme, window title, global shortcuts, close guard, file drops and the timed
 * status-bar message).
 */
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { guideMarkdown } from "../documents/guide";
import { commitHeldEdits } from "../editor/held-edits";
import { guidePath, isAbsolutePath } from "../documents/paths";
import {
  errorText,
  isMissingFileError,
  isUserCancel,
  openDroppedItems,
  openPaths,
  pickDocuments,
  readTextFile,
  saveDocument,
  type OpenedDocument,
} from "../documents/document-io";
import { isDesktopShell, loadShellServices } from "../platform/desktop";
import { onWebviewFileDrop, onWindowCloseRequested, type Unlisten } from "../platform/events";
import { EditorContextValue, type EditorContext } from "./editor-context";
import { macShortcutText, suggestedFileName } from "./labels";
import { discardQuestion, overwriteQuestion, quitQuestion, windowTitle } from "./questions";
import { shortcutCommand } from "./shortcuts";
import {
  activeTab,
  createTab,
  editorReducer,
  initialEditorState,
  isDirty,
  type ConfirmRequest,
  type DocumentTab,
  type EditorAction,
  type EditorState,
  type TabMode,
} from "./store";
import { applyTheme, themeCycle, watchSystemTheme, type ResolvedTheme } from "./theme";
import { useSession } from "./use-session";

/** How long a status-bar message stays. */
export const toastDuration = 2400;

/** The path of a restored tab whose file could not be read (its saved text ends in the NUL marker), else null. */
function unreadPath(tab: DocumentTab): string | null {
  const unread = isDesktopShell() && tab.path !== null && isAbsolutePath(tab.path) && tab.savedMarkdown.endsWith("\u0000");
  return unread ? tab.path : null;
}

/** The question to ask before saving over the unread file at `path`; null when it is gone or holds `kept`. */
async function replaceQuestion(path: string, kept: string): Promise<ConfirmRequest | null> {
  try {
    // A file back on disk with other bytes (a drive mounted again) holds someone's work.
    return (await readTextFile(path)) === kept ? null : overwriteQuestion(path, null);
  } catch (error) {
    return isMissingFileError(error) ? null : overwriteQuestion(path, errorText(error));
  }
}

/** Provides `useEditor` to everything inside it. */
export function EditorProvider({ children }: { children?: ReactNode }) {
  const [state, setState] = useState<EditorState>(initialEditorState);
  // Always the newest state, also between a dispatch and the render it causes.
  const latest = useRef<EditorState>(initialEditorState);
  const quitAccepted = useRef(false);
  const titleRequests = useRef(0);
  const lastTitle = useRef<string | null>(null);
  const [resolvedTheme, setResolvedTheme] = useState<ResolvedTheme>("light");
  const [dropping, setDropping] = useState(false);

  const dispatch = useCallback((action: EditorAction) => {
    const next = editorReducer(latest.current, action);
    if (next === latest.current) return;
    latest.current = next;
    setState(next);
  }, []);

  const notify = useCallback((message: string) => dispatch({ type: "toast", message }), [dispatch]);
  const { writeSession } = useSession({ state, latest, dispatch, notify });

  const showFailure = useCallback(
    (error: unknown) => {
      if (!isUserCancel(error)) notify(errorText(error));
    },
    [notify],
  );

  const openDocuments = useCallback(
    (docs: readonly OpenedDocument[], warning?: string | null) => {
      if (warning) notify(warning);
      if (docs.length === 0) return;
      const made: DocumentTab[] = [];
      let focusId = "";
      for (const doc of docs) {
        const matchPath = doc.path !== null && isAbsolutePath(doc.path);
        const existing = [...latest.current.tabs, ...made].find(
          (tab) => (doc.token !== null && tab.token === doc.token) || (matchPath && tab.path === doc.path),
        );
        if (existing) {
          focusId = existing.id;
          continue;
        }
        const tab = createTab({ path: doc.path, token: doc.token, markdown: doc.markdown });
        made.push(tab);
        focusId = tab.id;
      }
      if (made.length > 0) dispatch({ type: "open-tabs", tabs: made, focusId });
      else dispatch({ type: "activate", id: focusId });
    },
    [dispatch, notify],
  );

  const saveTab = useCallback(
    async (forceNew: boolean, tab: DocumentTab | null, confirmed = false) => {
      if (!tab) return;
      const { id, markdown, path, token } = tab;
      try {
        const unread = confirmed || forceNew ? null : unreadPath(tab);
        if (unread !== null) {
          // The file on disk was never read into this tab; replacing it needs a yes.
          const confirm = await replaceQuestion(unread, tab.savedMarkdown.slice(0, -1));
          if (confirm) {
            dispatch({ type: "request-confirm", confirm, action: { type: "overwrite", id } });
            return;
          }
        }
        const saved = await saveDocument({
          forceNew,
          token,
          path,
          markdown,
          suggestedName: suggestedFileName(path, markdown),
        });
        if (!saved) return;
        dispatch({ type: "mark-saved", id, path: saved.path, token: saved.token, markdown });
        notify("Saved");
      } catch (error) {
        showFailure(error);
      }
    },
    [dispatch, notify, showFailure],
  );

  const confirmQuit = useCallback(() => {
    const confirm = quitQuestion(latest.current.tabs);
    if (!confirm) return false;
    dispatch({ type: "request-confirm", confirm, action: { type: "quit" } });
    return true;
  }, [dispatch]);

  const operations = useMemo(() => {
    const closeTab = (id: string) => {
      commitHeldEdits();
      const tab = latest.current.tabs.find((candidate) => candidate.id === id);
      if (!tab) return;
      if (isDirty(tab)) {
        dispatch({ type: "request-confirm", confirm: discardQuestion(tab), action: { type: "close-tab", id } });
      } else {
        dispatch({ type: "close-tab", id });
      }
    };
    return {
      notify,
      newTab: () => dispatch({ type: "new-tab", tab: createTab() }),
      open: async () => {
        try {
          const result = await pickDocuments();
          openDocuments(result.docs, result.warning);
        } catch (error) {
          showFailure(error);
        }
      },
      openGuide: () => {
        const guide = latest.current.tabs.find((tab) => tab.path === guidePath);
        if (guide) {
          dispatch({ type: "activate", id: guide.id });
          return;
        }
        const tab = createTab({ path: guidePath, markdown: macShortcutText(guideMarkdown) });
        dispatch({ type: "open-tabs", tabs: [tab], focusId: tab.id });
      },
      save: () => {
        commitHeldEdits();
        return saveTab(false, activeTab(latest.current));
      },
      saveAs: () => {
        commitHeldEdits();
        return saveTab(true, activeTab(latest.current));
      },
      closeTab,
      openDocument: (document: OpenedDocument) => openDocuments([document], null),
      discardDocument: (path: string | null, token: string | null) => {
        const doomed = latest.current.tabs.filter(
          (tab) => (path !== null && tab.path === path) || (token !== null && tab.token === token),
        );
        for (const tab of doomed) dispatch({ type: "close-tab", id: tab.id });
      },
      // The editor shown next starts from the store's text, so the keys it holds go in first.
      activate: (id: string) => {
        commitHeldEdits();
        dispatch({ type: "activate", id });
      },
      cycleTab: (direction: 1 | -1) => {
        commitHeldEdits();
        dispatch({ type: "cycle-tab", direction });
      },
      updateMarkdown: (id: string, markdown: string) => {
        const tab = latest.current.tabs.find((candidate) => candidate.id === id);
        if (tab && tab.markdown !== markdown) dispatch({ type: "update-markdown", id, markdown });
      },
      adoptNormalized: (id: string, markdown: string) => {
        const tab = latest.current.tabs.find((candidate) => candidate.id === id);
        if (!tab || tab.markdown === markdown) return;
        if (!isDirty(tab)) {
          dispatch({ type: "mark-saved", id, path: tab.path, token: tab.token, markdown });
        }
        dispatch({ type: "update-markdown", id, markdown });
      },
      toggleMode: () => {
        commitHeldEdits();
        const tab = activeTab(latest.current);
        if (tab) dispatch({ type: "set-mode", id: tab.id, mode: tab.mode === "rich" ? "source" : "rich" });
      },
      setMode: (id: string, mode: TabMode) => {
        commitHeldEdits();
        dispatch({ type: "set-mode", id, mode });
      },
      cycleTheme: () => {
        const index = themeCycle.indexOf(latest.current.theme);
        dispatch({ type: "set-theme", theme: themeCycle[(index + 1) % themeCycle.length] });
      },
      acceptConfirm: () => {
        const action = latest.current.confirmAction;
        dispatch({ type: "dismiss-confirm" });
        if (!action) return;
        if (action.type === "close-tab") {
          dispatch({ type: "close-tab", id: action.id });
          return;
        }
        if (action.type === "overwrite") {
          const tab = latest.current.tabs.find((candidate) => candidate.id === action.id) ?? null;
          void saveTab(false, tab, true);
          return;
        }
        quitAccepted.current = true;
        if (isDesktopShell()) {
          loadShellServices()
            .then((services) => services.destroyWindow())
            .catch(() => {});
        } else {
          window.close();
        }
      },
      dismissConfirm: () => dispatch({ type: "dismiss-confirm" }),
    };
  }, [dispatch, notify, openDocuments, saveTab, showFailure]);

  // Close guard of the desktop window.
  useEffect(() => {
    if (!isDesktopShell()) return;
    return registerWhileMounted(() =>
      onWindowCloseRequested((event) => {
        commitHeldEdits();
        writeSession();
        if (!quitAccepted.current && confirmQuit()) event.preventDefault();
      }),
    );
  }, [confirmQuit, writeSession]);

  // Files dropped on the window, by kind of host.
  useEffect(() => {
    const openDropped = async (read: () => Promise<{ docs: OpenedDocument[]; warning?: string | null }>) => {
      try {
        const result = await read();
        openDocuments(result.docs, result.warning);
      } catch (error) {
        showFailure(error);
      }
    };
    if (isDesktopShell()) {
      return registerWhileMounted(() =>
        onWebviewFileDrop((event) => {
          if (event.type === "enter" || event.type === "over") {
            setDropping(true);
          } else if (event.type === "leave") {
            setDropping(false);
          } else {
            setDropping(false);
            void openDropped(() => openPaths(event.paths));
          }
        }),
      );
    }
    const onDragOver = (event: DragEvent) => {
      if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes("Files")) return;
      event.preventDefault();
      setDropping(true);
    };
    const onDragLeave = (event: DragEvent) => {
      if (!event.relatedTarget) setDropping(false);
    };
    const onDrop = (event: DragEvent) => {
      const transfer = event.dataTransfer;
      if (!transfer) return;
      event.preventDefault();
      setDropping(false);
      void openDropped(() => openDroppedItems(transfer));
    };
    window.addEventListener("dragover", onDragOver);
    window.addEventListener("dragleave", onDragLeave);
    window.addEventListener("drop", onDrop);
    return () => {
      window.removeEventListener("dragover", onDragOver);
      window.removeEventListener("dragleave", onDragLeave);
      window.removeEventListener("drop", onDrop);
    };
  }, [openDocuments, showFailure]);

  // Theme: the store's preference, and the system's scheme while following it.
  useEffect(() => {
    setResolvedTheme(applyTheme(state.theme));
  }, [state.theme]);
  useEffect(
    () =>
      watchSystemTheme(() => {
        if (latest.current.theme === "system") setResolvedTheme(applyTheme("system"));
      }),
    [],
  );

  // Window title; only the newest request reaches the shell.
  useEffect(() => {
    const title = windowTitle(state);
    document.title = title;
    // Most changes are keystrokes that leave the title as it was; spare the shell those calls.
    if (!isDesktopShell() || title === lastTitle.current) return;
    lastTitle.current = title;
    const request = ++titleRequests.current;
    loadShellServices()
      .then((services) => (request === titleRequests.current ? services.setWindowTitle(title) : undefined))
      .catch(() => {});
  }, [state]);

  // Global shortcuts, also fed by the application menu's replayed keystrokes.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const command = shortcutCommand(event, latest.current.confirm !== null);
      if (!command) return;
      event.preventDefault();
      switch (command) {
        case "dismiss-confirm":
          return operations.dismissConfirm();
        case "new":
          return operations.newTab();
        case "open":
          return void operations.open();
        case "save":
          return void operations.save();
        case "save-as":
          return void operations.saveAs();
        case "close-tab": {
          const tab = activeTab(latest.current);
          if (tab) operations.closeTab(tab.id);
          return;
        }
        case "next-tab":
          return operations.cycleTab(1);
        case "previous-tab":
          return operations.cycleTab(-1);
        case "toggle-mode":
          return operations.toggleMode();
        case "cycle-theme":
          return operations.cycleTheme();
      }
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [operations]);

  // The status-bar message clears itself; a new message restarts the time.
  useEffect(() => {
    if (state.toast === null) return;
    const timer = window.setTimeout(() => dispatch({ type: "toast", message: null }), toastDuration);
    return () => window.clearTimeout(timer);
  }, [state.toast, dispatch]);

  const context = useMemo<EditorContext>(
    () => ({ state, active: activeTab(state), resolvedTheme, dropping, ...operations }),
    [state, resolvedTheme, dropping, operations],
  );

  return <EditorContextValue.Provider value={context}>{children}</EditorContextValue.Provider>;
}

/**
 * Starts an asynchronous registration and returns the cleanup that removes it,
 * also when the registration completes only after the cleanup ran.
 */
function registerWhileMounted(register: () => Promise<Unlisten>): () => void {
  let unlisten: Unlisten | null = null;
  let mounted = true;
  register()
    .then((remove) => {
      if (mounted) unlisten = remove;
      else remove();
    })
    .catch(() => {});
  return () => {
    mounted = false;
    unlisten?.();
  };
}
