import { describe, expect, it } from "vitest";
import { createTab } from "../shell/store";
import { buildFileTree } from "./paths";
import { rememberFolderFile } from "./folder-files";
import {
  containsFolder,
  formAtTop,
  hasUnsavedTab,
  isCurrentRoot,
  parentFolder,
  tabRelativePath,
  type WorkspaceRoot,
} from "./workspace-rules";

const tree = buildFileTree(["notes/a.md", "notes/deep/b.md", "top.md", "other/c.md"]);

describe("isCurrentRoot", () => {
  const desktop: WorkspaceRoot = { label: "docs", rootPath: "/srv/docs", token: null };
  const browser: WorkspaceRoot = { label: "docs", rootPath: null, token: "t1" };
  it.each([
    ["the same record", desktop, desktop, true],
    ["another record for the same native path", desktop, { ...desktop }, true],
    ["another native path", desktop, { ...desktop, rootPath: "/srv/other" }, false],
    ["the same browser record", browser, browser, true],
    ["another browser record for an equal folder", browser, { ...browser }, false],
    ["no current folder", desktop, null, false],
    ["an empty native path", { ...desktop, rootPath: "" }, { ...desktop, rootPath: "" }, false],
  ])("%s", (_name, root, current, expected) => {
    expect(isCurrentRoot(root as WorkspaceRoot, current as WorkspaceRoot | null)).toBe(expected);
  });
});

describe("containsFolder", () => {
  it.each([
    ["notes", true],
    ["notes/deep", true],
    ["other", true],
    ["deep", false],
    ["top.md", false],
    ["", false],
    ["notes/deep/b.md", false],
  ])("%s gives %s", (folder, expected) => {
    expect(containsFolder(tree, folder)).toBe(expected);
  });
});

describe("formAtTop", () => {
  it.each([
    ["closed form", false, "", false],
    ["the folder itself", true, "", true],
    ["a listed folder", true, "notes/deep", false],
    ["a folder no longer listed", true, "gone", true],
  ])("%s", (_name, creating, selected, expected) => {
    expect(formAtTop(creating, selected, tree)).toBe(expected);
  });
});

describe("which tabs hold a file of the folder", () => {
  const desktop: WorkspaceRoot = { label: "docs", rootPath: "/srv/docs", token: null };
  const folderA: WorkspaceRoot = { label: "A", rootPath: null, token: "folder-a" };
  const folderB: WorkspaceRoot = { label: "B", rootPath: null, token: "folder-b" };
  rememberFolderFile("file-of-a", "folder-a");
  const dirty = (path: string, token: string | null = null) => createTab({ path, token, markdown: "edited", savedMarkdown: "" });
  const clean = (path: string, token: string | null = null) => createTab({ path, token, markdown: "same", savedMarkdown: "same" });
  it.each([
    ["a dirty tab of the desktop file", [dirty("/srv/docs/notes/a.md")], desktop, true],
    ["a clean tab of the desktop file", [clean("/srv/docs/notes/a.md")], desktop, false],
    ["a dirty tab of another file", [dirty("/srv/docs/notes/b.md")], desktop, false],
    ["a dirty browser tab with the relative path", [dirty("notes/a.md")], desktop, false],
    ["a dirty browser tab of this folder's file", [dirty("notes/a.md", "file-of-a")], folderA, true],
    ["the same relative path taken from another folder", [dirty("notes/a.md", "file-of-a")], folderB, false],
    ["a restored browser tab without a handle", [dirty("notes/a.md")], folderA, false],
    ["one dirty tab among clean ones", [clean("/srv/docs/notes/a.md"), dirty("/srv/docs/notes/a.md")], desktop, true],
  ])("unsaved edits: %s", (_name, tabs, root, expected) => {
    expect(hasUnsavedTab(tabs, "notes/a.md", root)).toBe(expected);
  });

  it.each([
    ["a desktop tab inside the folder", clean("/srv/docs/notes/a.md"), desktop, "notes/a.md"],
    ["a desktop tab outside it", clean("/srv/other/a.md"), desktop, null],
    ["a browser tab of this folder", clean("notes/a.md", "file-of-a"), folderA, "notes/a.md"],
    ["a browser tab of another folder", clean("notes/a.md", "file-of-a"), folderB, null],
    ["a browser tab without a handle", clean("notes/a.md"), folderA, null],
    ["a tab never saved", clean(""), folderA, null],
  ])("relative path of %s", (_name, tab, root, expected) => {
    expect(tabRelativePath(tab, root)).toBe(expected);
  });
});

describe("parentFolder", () => {
  it.each([
    ["a.md", ""],
    ["notes/a.md", "notes"],
    ["notes/deep/a.md", "notes/deep"],
  ])("%s is in %j", (path, expected) => {
    expect(parentFolder(path)).toBe(expected);
  });
});
