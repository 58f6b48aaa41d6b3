import { describe, expect, it } from "vitest";
import { createTab } from "../shell/store";
import { buildFileTree } from "./paths";
import { containsFolder, formAtTop, hasUnsavedTab, isCurrentRoot, parentFolder, type WorkspaceRoot } from "./workspace-rules";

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

describe("hasUnsavedTab", () => {
  const dirty = (path: string) => createTab({ path, markdown: "edited", savedMarkdown: "" });
  const clean = (path: string) => createTab({ path, markdown: "same", savedMarkdown: "same" });
  it.each([
    ["a dirty tab of the desktop file", [dirty("/srv/docs/notes/a.md")], "/srv/docs", true],
    ["a clean tab of the desktop file", [clean("/srv/docs/notes/a.md")], "/srv/docs", false],
    ["a dirty tab of another file", [dirty("/srv/docs/notes/b.md")], "/srv/docs", false],
    ["a dirty browser tab with the relative path", [dirty("notes/a.md")], null, true],
    ["a dirty browser tab when the root has a path", [dirty("notes/a.md")], "/srv/docs", false],
    ["one dirty tab among clean ones", [clean("/x/notes/a.md"), dirty("/x/notes/a.md")], "/x", true],
  ])("%s", (_name, tabs, rootPath, expected) => {
    expect(hasUnsavedTab(tabs, "notes/a.md", rootPath)).toBe(expected);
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
