/** Pure rules of the folder workspace and its pane. */
import type { DocumentTab } from "../shell/store";
import { isDirty } from "../shell/store";
import { folderOfFile } from "./folder-files";
import { joinRootPath, relativeToRoot, type FileTreeNode } from "./paths";

/** The open folder: its header label, and its native path (desktop) or handle token (browser). */
export interface WorkspaceRoot {
  label: string;
  rootPath: string | null;
  token: string | null;
}

/** True when `root` is still the open folder: the same record, or the same non-empty native path. */
export function isCurrentRoot(root: WorkspaceRoot, current: WorkspaceRoot | null): boolean {
  if (current === null) return false;
  if (root === current) return true;
  return !!root.rootPath && root.rootPath === current.rootPath;
}

/** True when a folder node with exactly that path exists at any depth. */
export function containsFolder(nodes: readonly FileTreeNode[], folder: string): boolean {
  return nodes.some(
    (node) => node.kind === "folder" && (node.relativePath === folder || containsFolder(node.children, folder)),
  );
}

/** The path a tab of a tree file carries: absolute on the desktop, folder-relative in a browser. */
export function tabPathFor(relative: string, rootPath: string | null): string {
  return rootPath ? joinRootPath(rootPath, relative) : relative;
}

/**
 * True when the tab holds that file of the folder: on the desktop by its path; in a browser by
 * its path and a write handle known to come from this folder, since another folder (or a tab
 * restored without its handle) may carry the same relative path for another file.
 */
export function isTabOfFile(tab: Pick<DocumentTab, "path" | "token">, relative: string, root: WorkspaceRoot): boolean {
  let path: string;
  try {
    path = tabPathFor(relative, root.rootPath);
  } catch {
    return false;
  }
  if (tab.path !== path) return false;
  return !!root.rootPath || (root.token !== null && folderOfFile(tab.token) === root.token);
}

/** The folder-relative path of the file the tab holds, "" for the folder itself, or null. */
export function tabRelativePath(tab: Pick<DocumentTab, "path" | "token">, root: WorkspaceRoot): string | null {
  if (!tab.path) return null;
  if (root.rootPath) return relativeToRoot(root.rootPath, tab.path);
  return isTabOfFile(tab, tab.path, root) ? tab.path : null;
}

/** True when a tab of the file has unsaved edits. */
export function hasUnsavedTab(tabs: readonly DocumentTab[], relative: string, root: WorkspaceRoot): boolean {
  return tabs.some((tab) => isTabOfFile(tab, relative, root) && isDirty(tab));
}

/**
 * The folder a new file goes to: the selected folder while the tree shows it, else the open
 * folder itself, where the form then stands.
 */
export function creationFolder(selectedDirectory: string, files: readonly FileTreeNode[]): string {
  return containsFolder(files, selectedDirectory) ? selectedDirectory : "";
}

/** True when the new-file form stands at the top of the tree rather than inside a folder. */
export function formAtTop(creating: boolean, selectedDirectory: string, files: readonly FileTreeNode[]): boolean {
  return creating && creationFolder(selectedDirectory, files) === "";
}

/** The text before the last "/", or the empty text. */
export function parentFolder(relative: string): string {
  const index = relative.lastIndexOf("/");
  return index < 0 ? "" : relative.slice(0, index);
}

/**
 * Splits a listing into the paths the pane can open and delete and the count of those it cannot:
 * a name that is not valid UTF-8 reaches the page with U+FFFD in place of its bytes and no longer
 * names the file.
 */
export function showablePaths(paths: readonly string[]): { shown: string[]; unshown: number } {
  const shown = paths.filter((path) => !path.includes("\uFFFD"));
  return { shown, unshown: paths.length - shown.length };
}

/** The pane's note for listed files whose names cannot be shown, or null when there are none. */
export function unshownNote(count: number): string | null {
  if (count === 0) return null;
  return count === 1 ? "1 file name cannot be shown here." : `${count} file names cannot be shown here.`;
}
