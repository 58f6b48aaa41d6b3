/**
 * The editor store: open tabs, the active tab, the theme preference, the
 * pending confirm question and the status-bar message, changed only through
 * `editorReducer`. Actions that change nothing return the very same state so
 * that identity-based effects (persistence, title, toast timer) stay quiet.
 */

/** How a tab shows its document: the formatted view or the Markdown source. */
export type TabMode = "rich" | "source";

/** The user's theme choice; "system" follows the system colour scheme. */
export type ThemePreference = "system" | "light" | "dark";

/** One open document. */
export interface DocumentTab {
  id: string;
  path: string | null;
  token: string | null;
  markdown: string;
  savedMarkdown: string;
  mode: TabMode;
}

/** The texts of the confirm dialog the store is asking. */
export interface ConfirmRequest {
  title: string;
  message: string;
  confirmLabel: string;
  cancelLabel: string;
}

/** What accepting the confirm dialog does. */
export type ConfirmAction = { type: "close-tab"; id: string } | { type: "quit" } | { type: "overwrite"; id: string };

/** The whole store state. */
export interface EditorState {
  tabs: DocumentTab[];
  activeId: string | null;
  theme: ThemePreference;
  confirm: ConfirmRequest | null;
  confirmAction: ConfirmAction | null;
  toast: string | null;
}

/** Every change the store accepts. */
export type EditorAction =
  | { type: "hydrate"; tabs: DocumentTab[]; activeId: string | null; theme: ThemePreference }
  | { type: "new-tab"; tab: DocumentTab }
  | { type: "open-tabs"; tabs: DocumentTab[]; focusId: string }
  | { type: "activate"; id: string }
  | { type: "update-markdown"; id: string; markdown: string }
  | { type: "set-mode"; id: string; mode: TabMode }
  | { type: "mark-saved"; id: string; path: string | null; token: string | null; markdown: string }
  | { type: "close-tab"; id: string }
  | { type: "set-theme"; theme: ThemePreference }
  | { type: "cycle-tab"; direction: 1 | -1 }
  | { type: "request-confirm"; confirm: ConfirmRequest; action: ConfirmAction }
  | { type: "dismiss-confirm" }
  | { type: "toast"; message: string | null };

/** The state before the session is restored: no tabs, "system" theme, nothing asked or shown. */
export const initialEditorState: EditorState = {
  tabs: [],
  activeId: null,
  theme: "system",
  confirm: null,
  confirmAction: null,
  toast: null,
};

/** Makes a tab from a partial one; absent or null fields take their defaults, and saved text defaults to the text. */
export function createTab(partial: Partial<{ [K in keyof DocumentTab]: DocumentTab[K] | null }> = {}): DocumentTab {
  const markdown = partial.markdown ?? "";
  return {
    id: partial.id ?? crypto.randomUUID(),
    path: partial.path ?? null,
    token: partial.token ?? null,
    markdown,
    savedMarkdown: partial.savedMarkdown ?? markdown,
    mode: partial.mode ?? "rich",
  };
}

/** True when the tab's text differs from what was last saved or loaded. */
export function isDirty(tab: DocumentTab): boolean {
  return tab.markdown !== tab.savedMarkdown;
}

/** The tab the state shows, or null. */
export function activeTab(state: EditorState): DocumentTab | null {
  return state.tabs.find((tab) => tab.id === state.activeId) ?? null;
}

/** Replaces one tab by id; returns the same state when the id is unknown or `change` returns the tab unchanged. */
function updateTab(state: EditorState, id: string, change: (tab: DocumentTab) => DocumentTab): EditorState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return state;
  const current = state.tabs[index];
  const next = change(current);
  if (next === current) return state;
  const tabs = state.tabs.slice();
  tabs[index] = next;
  return { ...state, tabs };
}

function closeTab(state: EditorState, id: string): EditorState {
  const index = state.tabs.findIndex((tab) => tab.id === id);
  if (index < 0) return state;
  const tabs = state.tabs.filter((_, position) => position !== index);
  if (state.activeId !== id) return { ...state, tabs };
  const neighbour = state.tabs[index + 1] ?? state.tabs[index - 1] ?? null;
  return { ...state, tabs, activeId: neighbour ? neighbour.id : null };
}

function cycleTab(state: EditorState, direction: number): EditorState {
  const count = state.tabs.length;
  if (count === 0) return state;
  const current = Math.max(0, state.tabs.findIndex((tab) => tab.id === state.activeId));
  const target = state.tabs[(((current + direction + count) % count) + count) % count];
  return target.id === state.activeId ? state : { ...state, activeId: target.id };
}

/** Returns the state after one action, never changing the given state. */
export function editorReducer(state: EditorState, action: EditorAction): EditorState {
  switch (action.type) {
    case "hydrate":
      return {
        ...state,
        tabs: action.tabs,
        activeId: action.activeId,
        theme: action.theme,
        confirm: null,
        confirmAction: null,
      };
    case "new-tab":
      return { ...state, tabs: [...state.tabs, action.tab], activeId: action.tab.id };
    case "open-tabs":
      if (action.tabs.length === 0) return state;
      return { ...state, tabs: [...state.tabs, ...action.tabs], activeId: action.focusId };
    case "activate":
      if (state.activeId === action.id || !state.tabs.some((tab) => tab.id === action.id)) return state;
      return { ...state, activeId: action.id };
    case "update-markdown":
      return updateTab(state, action.id, (tab) =>
        tab.markdown === action.markdown ? tab : { ...tab, markdown: action.markdown },
      );
    case "set-mode":
      return updateTab(state, action.id, (tab) => (tab.mode === action.mode ? tab : { ...tab, mode: action.mode }));
    case "mark-saved":
      return updateTab(state, action.id, (tab) => ({
        ...tab,
        path: action.path,
        token: action.token,
        savedMarkdown: action.markdown,
      }));
    case "close-tab":
      return closeTab(state, action.id);
    case "set-theme":
      return state.theme === action.theme ? state : { ...state, theme: action.theme };
    case "cycle-tab":
      return cycleTab(state, action.direction);
    case "request-confirm":
      return { ...state, confirm: action.confirm, confirmAction: action.action };
    case "dismiss-confirm":
      if (state.confirm === null && state.confirmAction === null) return state;
      return { ...state, confirm: null, confirmAction: null };
    case "toast":
      return state.toast === action.message ? state : { ...state, toast: action.message };
    default:
      return state;
  }
}
