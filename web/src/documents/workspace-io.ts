/**
 * Folder input and output for the workspace: choosing a folder, listing its
 * Markdown files, opening, creating and deleting them. The desktop branch uses
 * the native folder commands; the browser branch walks File System Access
 * directory handles with the same limits as the native listing.
 */
import { invokeCommand, isDesktopShell, loadShellServices } from "../platform/desktop";
import {
  dialogPath,
  readFileText,
  readTextFile,
  registerWriteHandle,
  writeHandleOf,
  type BrowserFileHandle,
  type OpenedDocument,
} from "./document-io";
import { folderOfFile, rememberFolderFile } from "./folder-files";
import { baseName, isMarkdownName, joinRootPath, newFileName, normalizeRelativePath, outsideFolderMessage } from "./paths";
import type { WorkspaceRoot } from "./workspace-rules";

/** Folder names the browser listing never enters. */
export const skippedFolders: readonly string[] = ["node_modules", ".git", "dist"];
/** Deepest folder level read below the root (the root is level 0). */
export const maxFolderDepth = 16;
/** Most paths a listing collects. */
export const maxListedFiles = 4000;

export const noFolderPickerMessage = "This browser cannot open a folder. Use the desktop app.";
export const folderClosedMessage = "That folder is no longer open.";
export const notMarkdownMessage = "That file is not markdown.";
export const badNewNameMessage = "Name the file, or end it with .md.";
export const alreadyExistsMessage = "That file already exists.";

/** A browser directory handle as far as the workspace uses it. */
export interface BrowserDirectoryHandle {
  kind: "directory";
  name: string;
  values(): AsyncIterable<BrowserDirectoryHandle | (BrowserFileHandle & { kind: "file" })>;
  getDirectoryHandle(name: string, options?: { create?: boolean }): Promise<BrowserDirectoryHandle>;
  getFileHandle(name: string, options?: { create?: boolean }): Promise<BrowserFileHandle>;
  removeEntry(name: string): Promise<void>;
}

interface DirectoryPickerWindow {
  showDirectoryPicker?(): Promise<BrowserDirectoryHandle>;
}

// Lives as long as the page; a browser folder therefore does not survive a reload.
const folderHandles = new Map<string, BrowserDirectoryHandle>();

function desktopRoot(root: WorkspaceRoot): root is WorkspaceRoot & { rootPath: string } {
  return isDesktopShell() && !!root.rootPath;
}

/** The root for a native folder path. */
export function rootFromPath(path: string): WorkspaceRoot {
  return { label: baseName(path), rootPath: path, token: null };
}

/** The folder-relative form of a Markdown path; fails for anything else. */
export function checkMarkdownPath(text: string): string {
  const path = normalizeRelativePath(text);
  if (path === null || !isMarkdownName(path)) throw new Error(notMarkdownMessage);
  return path;
}

/** The directory handle registered for a browser root. */
export function lookupFolderHandle(root: WorkspaceRoot): BrowserDirectoryHandle {
  const handle = root.token === null ? undefined : folderHandles.get(root.token);
  if (!handle) throw new Error(folderClosedMessage);
  return handle;
}

async function folderOf(root: WorkspaceRoot, folderParts: readonly string[]): Promise<BrowserDirectoryHandle> {
  let folder = lookupFolderHandle(root);
  for (const part of folderParts) folder = await folder.getDirectoryHandle(part);
  return folder;
}

/** The file handle of a folder-relative path, reached folder by folder without creating anything. */
export async function folderFileHandle(root: WorkspaceRoot, relative: string): Promise<BrowserFileHandle> {
  const parts = relative.split("/");
  const folder = await folderOf(root, parts.slice(0, -1));
  return folder.getFileHandle(parts[parts.length - 1]);
}

/** Asks for a folder: the native chooser on the desktop, the directory picker in a browser. */
export async function pickFolder(): Promise<WorkspaceRoot | null> {
  if (isDesktopShell()) {
    const { showOpenDialog } = await loadShellServices();
    const answer = await showOpenDialog({ directory: true, multiple: false, recursive: true, title: "Open folder" });
    const path = dialogPath(Array.isArray(answer) ? answer[0] : answer);
    return path === null ? null : rootFromPath(path);
  }
  const picker = (globalThis as unknown as DirectoryPickerWindow).showDirectoryPicker;
  if (typeof picker !== "function") throw new Error(noFolderPickerMessage);
  const handle = await picker.call(globalThis);
  const token = crypto.randomUUID();
  folderHandles.set(token, handle);
  return { label: handle.name || "Folder", rootPath: null, token };
}

/** Appends the Markdown files below a directory to `list`, within the walk limits. */
export async function walkFolder(
  directory: BrowserDirectoryHandle,
  prefix: string,
  list: string[],
  depth: number,
): Promise<void> {
  if (depth > maxFolderDepth || list.length >= maxListedFiles) return;
  for await (const entry of directory.values()) {
    if (list.length >= maxListedFiles) return;
    if (entry.kind === "directory") {
      if (skippedFolders.includes(entry.name)) continue;
      await walkFolder(entry as BrowserDirectoryHandle, prefix === "" ? entry.name : `${prefix}/${entry.name}`, list, depth + 1);
    } else if (isMarkdownName(entry.name)) {
      list.push(prefix === "" ? entry.name : `${prefix}/${entry.name}`);
    }
  }
}

function registerFolderFile(root: WorkspaceRoot, handle: BrowserFileHandle): string {
  const token = registerWriteHandle(handle);
  if (root.token !== null) rememberFolderFile(token, root.token);
  return token;
}

/**
 * True when the write handle under `token` reaches the folder's file at `relative`. A handle from
 * elsewhere (the file picker, a drop) that reaches the very same file is then noted as this
 * folder's, so that file keeps one tab.
 */
export async function adoptFolderFile(root: WorkspaceRoot, relative: string, token: string | null): Promise<boolean> {
  if (root.token === null || token === null) return false;
  const known = folderOfFile(token);
  if (known !== null) return known === root.token;
  const handle = writeHandleOf(token) as (BrowserFileHandle & { isSameEntry?(other: unknown): Promise<boolean> }) | null;
  if (!handle || typeof handle.isSameEntry !== "function") return false;
  try {
    const path = normalizeRelativePath(relative);
    if (path === null || !(await handle.isSameEntry(await folderFileHandle(root, path)))) return false;
  } catch {
    return false;
  }
  rememberFolderFile(token, root.token);
  return true;
}

/** The folder-relative paths of the root's Markdown files. */
export async function listFolder(root: WorkspaceRoot): Promise<string[]> {
  if (desktopRoot(root)) return invokeCommand<string[]>("list_markdown_files", { root: root.rootPath });
  const list: string[] = [];
  await walkFolder(lookupFolderHandle(root), "", list, 0);
  return list.sort((a, b) => a.localeCompare(b));
}

/** Reads a file of the folder for a new tab. */
export async function openFolderFile(root: WorkspaceRoot, relative: string): Promise<OpenedDocument> {
  const path = checkMarkdownPath(relative);
  if (desktopRoot(root)) {
    const absolute = joinRootPath(root.rootPath, path);
    return { path: absolute, token: null, markdown: await readTextFile(absolute) };
  }
  const handle = await folderFileHandle(root, path);
  const markdown = await readFileText(await handle.getFile());
  return { path, token: registerFolderFile(root, handle), markdown };
}

function isNotFound(failure: unknown): boolean {
  return typeof failure === "object" && failure !== null && (failure as { name?: unknown }).name === "NotFoundError";
}

/** Creates an empty Markdown file from a typed name in the selected folder. */
export async function createFolderFile(root: WorkspaceRoot, folder: string, typed: string): Promise<OpenedDocument> {
  const name = newFileName(typed);
  if (name === null) throw new Error(badNewNameMessage);
  const path = normalizeRelativePath(folder === "" ? name : `${folder}/${name}`);
  if (path === null) throw new Error(outsideFolderMessage);
  if (desktopRoot(root)) {
    await invokeCommand<string>("create_markdown_file", { root: root.rootPath, relative: path });
    // The command answers the resolved path (links followed); the tab takes the spelling every
    // other route of the pane gives it, so one file never has two tabs.
    return { path: joinRootPath(root.rootPath, path), token: null, markdown: "" };
  }
  const parts = path.split("/");
  const directory = await folderOf(root, parts.slice(0, -1));
  const fileName = parts[parts.length - 1];
  let exists = true;
  try {
    await directory.getFileHandle(fileName);
  } catch (failure) {
    if (!isNotFound(failure)) throw failure;
    exists = false;
  }
  if (exists) throw new Error(alreadyExistsMessage);
  const handle = await directory.getFileHandle(fileName, { create: true });
  if (handle.createWritable) {
    const stream = await handle.createWritable();
    await stream.write("");
    await stream.close();
  }
  return { path, token: registerFolderFile(root, handle), markdown: "" };
}

/** Deletes a Markdown file of the folder, permanently. */
export async function deleteFolderFile(root: WorkspaceRoot, relative: string): Promise<void> {
  const path = checkMarkdownPath(relative);
  if (desktopRoot(root)) {
    await invokeCommand("delete_markdown_file", { root: root.rootPath, relative: path });
    return;
  }
  const parts = path.split("/");
  const directory = await folderOf(root, parts.slice(0, -1));
  await directory.removeEntry(parts[parts.length - 1]);
}
