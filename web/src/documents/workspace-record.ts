/**
 * The stored pane record: whether the file pane is shown, the desktop folder
 * and which of its folders are expanded. Read once at start, written on change.
 */

/** The page-storage key of the pane record. */
export const workspaceKey = "corvel.workspace.v1";

/** The pane record as stored. */
export interface StoredWorkspace {
  rootPath: string | null;
  paneOpen: boolean;
  expanded: string[];
}

function defaults(): StoredWorkspace {
  return { rootPath: null, paneOpen: false, expanded: [] };
}

/** The stored record; every missing or unusable part takes its default. */
export function loadWorkspace(): StoredWorkspace {
  try {
    const text = globalThis.localStorage?.getItem(workspaceKey);
    if (!text) return defaults();
    const record = JSON.parse(text) as Record<string, unknown>;
    const expanded = Array.isArray(record.expanded)
      ? record.expanded.filter((entry): entry is string => typeof entry === "string")
      : [];
    return {
      rootPath: typeof record.rootPath === "string" ? record.rootPath : null,
      paneOpen: record.paneOpen === true,
      expanded,
    };
  } catch {
    return defaults();
  }
}

/** Writes the record; a failing write is ignored. */
export function storeWorkspace(record: StoredWorkspace): void {
  try {
    globalThis.localStorage?.setItem(workspaceKey, JSON.stringify(record));
  } catch {
    // Storage may be full or switched off; the pane still works for this run.
  }
}
