/**
 * Pure text rules for document locations: native absolute paths, browser file
 * names and folder-relative paths, the guide's marker path, and the folder
 * tree built from a flat listing. Drive letters and backslashes are recognised
 * because the same rules run in browsers on every system.
 */
import { pathsIgnoreCase } from "../platform/desktop";

/** The path of the built-in guide's tab; never absolute, so it always saves under a new name. */
export const guidePath = "corvel:guide";

/** Extensions the open routes accept, lower case. */
export const openableExtensions: readonly string[] = [".md", ".markdown", ".txt", ".mdx"];

/** Extensions the folder pane lists, opens, creates and deletes, lower case. */
export const markdownExtensions: readonly string[] = [".md", ".markdown", ".mdx"];

/** The message of every attempt to reach a file outside the open folder. */
export const outsideFolderMessage = "That file is outside the open folder.";

/** One node of the folder tree. */
export interface FileTreeNode {
  kind: "folder" | "file";
  name: string;
  relativePath: string;
  children: FileTreeNode[];
}

const driveStart = /^[A-Za-z]:/;
const separators = /[/\\]/;

function endsWithAny(name: string, extensions: readonly string[]): boolean {
  const lower = name.toLowerCase();
  return extensions.some((extension) => lower.endsWith(extension));
}

/** True for "/…", "\\…" and drive paths such as "C:\…" or "c:/…". */
export function isAbsolutePath(path: string): boolean {
  return /^[A-Za-z]:[/\\]/.test(path) || path.startsWith("\\\\") || path.startsWith("/");
}

/** True when the name ends with an openable extension, ignoring letter case. */
export function isOpenableName(name: string): boolean {
  return endsWithAny(name, openableExtensions);
}

/** True when the name ends with a Markdown extension, ignoring letter case. */
export function isMarkdownName(name: string): boolean {
  return endsWithAny(name, markdownExtensions);
}

/** The last part of a path; the whole text when that part is empty. */
export function baseName(path: string): string {
  const parts = path.split(separators);
  const last = parts[parts.length - 1];
  return last === "" ? path : last;
}

/** The text before the last separator; empty when there is none or it is the first character. */
export function dirName(path: string): string {
  const index = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return index <= 0 ? "" : path.slice(0, index);
}

/** The name without a final openable extension, whatever its letter case. */
export function stripOpenableExtension(name: string): string {
  const lower = name.toLowerCase();
  const extension = openableExtensions.find((candidate) => lower.endsWith(candidate));
  return extension ? name.slice(0, name.length - extension.length) : name;
}

/** The status bar's location text: "Not saved", "Sample note" for the guide, else the path. */
export function pathLabel(path: string | null | undefined): string {
  if (!path) return "Not saved";
  if (path === guidePath) return "Sample note";
  return path;
}

function separatorFor(folder: string): string {
  // A path from "/" is a Unix one, whose names may hold "\\".
  if (folder.startsWith("/")) return "/";
  return folder.includes("\\") || driveStart.test(folder) ? "\\" : "/";
}

/** Resolves a reference against the folder of an absolute document path. */
export function resolveRelativePath(basePath: string, reference: string): string {
  if (isAbsolutePath(reference)) return reference;
  const folder = dirName(basePath);
  const separator = separatorFor(folder);
  const folderParts = folder.split(separators);
  const drive = folderParts[0].endsWith(":") ? folderParts[0] : null;
  const parts = folderParts.filter((part) => part !== "" && !part.endsWith(":"));
  for (const part of reference.split(separators)) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  if (drive !== null) return [drive, ...parts].join(separator);
  // A document directly under "/" has an empty folder text but still resolves from the root.
  if (folder.startsWith("/") || (folder === "" && basePath.startsWith("/"))) return "/" + parts.join("/");
  // A share path keeps its leading double backslash; without it the result would be relative.
  if (folder.startsWith("\\\\")) return "\\\\" + parts.join("\\");
  return parts.join(separator);
}

/**
 * The folder-relative path the text stands for, or null when it is not one. Only "/" separates
 * parts: both listings join with it, and a "\\" is part of a name on Linux and macOS.
 */
export function normalizeRelativePath(text: string): string | null {
  const path = text.trim();
  if (path === "" || path.includes("\0") || path.startsWith("/") || driveStart.test(path)) return null;
  const invalid = path.split("/").some((part) => part === "" || part === "." || part === "..");
  return invalid ? null : path;
}

/** The file name to create from a typed name, or null when the name is not acceptable. */
export function newFileName(typed: string): string | null {
  const name = typed.trim();
  if (name === "" || name === "." || name === ".." || /[/\\\0]/.test(name)) return null;
  if (isMarkdownName(name)) return name;
  if (/\.[^.]+$/.test(name)) return null;
  return `${name}.md`;
}

/** The absolute path of a folder-relative path inside the folder; throws for paths that leave it. */
export function joinRootPath(folder: string, relative: string): string {
  const normalized = normalizeRelativePath(relative);
  if (normalized === null) throw new Error(outsideFolderMessage);
  const separator = separatorFor(folder);
  return folder.replace(/[/\\]+$/, "") + separator + normalized.split("/").join(separator);
}

/**
 * The path's folder-relative form, "" for the folder itself, null outside the folder. Letter case
 * counts unless the platform's file system ignores it; "\\" separates only in non-Unix paths.
 */
export function relativeToRoot(folder: string, path: string, ignoreCase: boolean = pathsIgnoreCase): string | null {
  const unix = folder.startsWith("/");
  const root = (unix ? folder : folder.replace(/\\/g, "/")).replace(/\/+$/, "");
  const target = unix ? path : path.replace(/\\/g, "/");
  const same = (a: string, b: string) => (ignoreCase ? a.toLowerCase() === b.toLowerCase() : a === b);
  if (same(target, root)) return "";
  // Compare the prefix by its own length so case mapping that changes length cannot shift the cut.
  if (same(target.slice(0, root.length), root) && target[root.length] === "/") {
    return normalizeRelativePath(target.slice(root.length + 1));
  }
  return null;
}

const nameCollator = new Intl.Collator(undefined, { sensitivity: "base" });

function sortTree(nodes: FileTreeNode[]): void {
  // Array sort is stable, so names equal under the collator keep the whole-path order.
  nodes.sort((a, b) => {
    if (a.kind !== b.kind) return a.kind === "folder" ? -1 : 1;
    return nameCollator.compare(a.name, b.name);
  });
  for (const node of nodes) sortTree(node.children);
}

/** Builds the folder tree of the Markdown files among folder-relative paths. */
export function buildFileTree(paths: readonly string[]): FileTreeNode[] {
  const ordered = [...paths].sort((a, b) => a.localeCompare(b));
  const top: FileTreeNode[] = [];
  const folders = new Map<string, FileTreeNode>();
  for (const text of ordered) {
    const path = normalizeRelativePath(text);
    if (path === null || !isMarkdownName(path)) continue;
    const parts = path.split("/");
    let siblings = top;
    let prefix = "";
    for (const part of parts.slice(0, -1)) {
      prefix = prefix === "" ? part : `${prefix}/${part}`;
      let folder = folders.get(prefix);
      if (!folder) {
        folder = { kind: "folder", name: part, relativePath: prefix, children: [] };
        folders.set(prefix, folder);
        siblings.push(folder);
      }
      siblings = folder.children;
    }
    siblings.push({ kind: "file", name: parts[parts.length - 1], relativePath: path, children: [] });
  }
  sortTree(top);
  return top;
}

/** The paths of the folder nodes of a list, in list order, without descending. */
export function topLevelFolders(nodes: readonly FileTreeNode[]): string[] {
  return nodes.filter((node) => node.kind === "folder").map((node) => node.relativePath);
}
