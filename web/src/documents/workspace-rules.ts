/** Pure rules of the folder workspace and its pane. */
import type { DocumentTab } from "../shell/store";
import { isDirty } from "../shell/store";
import { joinRootPath, type FileTreeNode } from "./paths";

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

/** True when a tab of the file has unsaved edits. */
export function hasUnsavedTab(tabs: readonly DocumentTab[], relative: string, rootPath: string | null): boolean {
  let path: string;
  try {
    path = tabPathFor(relative, rootPath);
  } catch {
    return false;
  }
  return tabs.some((tab) => tab.path === path && isDirty(tab));
}

/** True when the new-file form stands at the top of the tree rather than inside a folder. */
export function formAtTop(creating: boolean, selectedDirectory: string, files: readonly FileTreeNode[]): boolean {
  return creating && (selectedDirectory === "" || !containsFolder(files, selectedDirectory));
}

/** The text before the last "/", or the empty text. */
export function parentFolder(relative: string): string {
  const index = relative.lastIndexOf("/");
  return index < 0 ? "" : relative.slice(0, index);
}
