import { describe, expect, it } from "vitest";
import {
  baseName,
  buildFileTree,
  dirName,
  guidePath,
  isAbsolutePath,
  isMarkdownName,
  isOpenableName,
  joinRootPath,
  newFileName,
  normalizeRelativePath,
  pathLabel,
  relativeToRoot,
  resolveRelativePath,
  stripOpenableExtension,
  topLevelFolders,
  type FileTreeNode,
} from "./paths";

describe("path kinds and names", () => {
  it.each([
    ["/Users/a.md", true],
    ["C:\\notes\\a.md", true],
    ["c:/a.md", true],
    ["\\\\server\\share\\a.md", true],
    ["C:a.md", false],
    ["a.md", false],
    [guidePath, false],
    ["", false],
    ["\\single\\a.md", false],
  ])("isAbsolutePath(%j) is %s", (path, expected) => {
    expect(isAbsolutePath(path)).toBe(expected);
  });

  it.each([
    ["a.md", true, true],
    ["A.MARKDOWN", true, true],
    ["x.Mdx", true, true],
    ["notes.TXT", true, false],
    ["a.pdf", false, false],
    ["md", false, false],
    ["a.md.bak", false, false],
  ])("%j: openable %s, markdown %s", (name, openable, markdown) => {
    expect(isOpenableName(name)).toBe(openable);
    expect(isMarkdownName(name)).toBe(markdown);
  });

  it.each([
    ["/Users/x/notes/", "/Users/x/notes/", "/Users/x/notes"],
    ["a.md", "a.md", ""],
    ["/a.md", "a.md", ""],
    ["/Users/x/a.md", "a.md", "/Users/x"],
    ["C:\\docs/sub\\a.md", "a.md", "C:\\docs/sub"],
    ["dir/sub\\a.md", "a.md", "dir/sub"],
  ])("baseName and dirName of %j", (path, base, dir) => {
    expect(baseName(path)).toBe(base);
    expect(dirName(path)).toBe(dir);
  });

  it.each([
    ["notes.md", "notes"],
    ["Notes.MarkDown", "Notes"],
    ["a.TXT", "a"],
    ["a.md.md", "a.md"],
    ["image.png", "image.png"],
  ])("stripOpenableExtension(%j) is %j", (name, expected) => {
    expect(stripOpenableExtension(name)).toBe(expected);
  });

  it.each([
    [null, "Not saved"],
    [undefined, "Not saved"],
    ["", "Not saved"],
    [guidePath, "Sample note"],
    ["/Users/a/notes.md", "/Users/a/notes.md"],
  ])("pathLabel(%j) is %j", (path, expected) => {
    expect(pathLabel(path)).toBe(expected);
  });
});

describe("resolveRelativePath", () => {
  it.each([
    ["/Users/a/notes/doc.md", "img/x.png", "/Users/a/notes/img/x.png"],
    ["/Users/a/notes/doc.md", "../../../../x.png", "/x.png"],
    ["/Users/a/notes/doc.md", "img//x.png", "/Users/a/notes/img/x.png"],
    ["/Users/a/notes/doc.md", "./img/../pic.png", "/Users/a/notes/pic.png"],
    ["/Users/a/notes/doc.md", "/abs/pic.png", "/abs/pic.png"],
    ["/Users/a/notes/doc.md", "C:\\abs\\pic.png", "C:\\abs\\pic.png"],
    ["C:\\docs\\a.md", "img/x.png", "C:\\docs\\img\\x.png"],
    ["C:\\docs\\a.md", "..\\..\\x.png", "C:\\x.png"],
    ["c:/a.md", "img/x.png", "c:\\img\\x.png"],
    // A document directly under the root resolves from the root, not to a relative path.
    ["/doc.md", "x.png", "/x.png"],
    ["/doc.md", "../img/x.png", "/img/x.png"],
    // A share path stays a share path rather than turning relative.
    ["\\\\server\\share\\a.md", "img/x.png", "\\\\server\\share\\img\\x.png"],
  ])("base %j with %j gives %j", (base, reference, expected) => {
    expect(resolveRelativePath(base, reference)).toBe(expected);
  });
});

describe("folder-relative paths", () => {
  it.each([
    [" a.md", "a.md"],
    // A backslash is part of a name on Linux; listings separate parts with "/" only.
    ["a\\b.md", "a\\b.md"],
    ["notes/a\\b.md", "notes/a\\b.md"],
    ["x/ y .md", "x/ y .md"],
    ["  Notes/B/c.md\t", "Notes/B/c.md"],
    ["a//b.md", null],
    ["./a.md", null],
    ["a/../b.md", null],
    ["a/..", null],
    ["/a.md", null],
    ["\\a.md", "\\a.md"],
    ["C:x.md", null],
    ["", null],
    ["   ", null],
    ["a/b/", null],
    ["a\0b.md", null],
  ])("normalizeRelativePath(%j) is %j", (text, expected) => {
    expect(normalizeRelativePath(text)).toBe(expected);
  });

  it.each([
    ["notes", "notes.md"],
    ["a.MD", "a.MD"],
    [".md", ".md"],
    ["Read Me", "Read Me.md"],
    ["notes.", "notes..md"],
    ["  q  ", "q.md"],
    ["x.markdown", "x.markdown"],
    ["scan.old", null],
    ["x.txt", null],
    [".hidden", null],
    ["a/b", null],
    ["a\\b", null],
    [".", null],
    ["..", null],
    ["", null],
    ["a\0", null],
  ])("newFileName(%j) is %j", (typed, expected) => {
    expect(newFileName(typed)).toBe(expected);
  });

  it.each([
    ["/Users/x/notes", "a/b.md", "/Users/x/notes/a/b.md"],
    ["/Users/x/notes///", "a.md", "/Users/x/notes/a.md"],
    ["/", "a/b.md", "/a/b.md"],
    ["C:\\notes\\", "a/b.md", "C:\\notes\\a\\b.md"],
    ["c:/notes", "a/b.md", "c:/notes\\a\\b.md"],
    ["/home/u/a\\b", "x\\y.md", "/home/u/a\\b/x\\y.md"],
  ])("joinRootPath(%j, %j) is %j", (folder, relative, expected) => {
    expect(joinRootPath(folder, relative)).toBe(expected);
  });

  it.each(["../x.md", "/etc/x.md", "a//b.md", "", "C:x.md"])("joinRootPath refuses %j", (relative) => {
    expect(() => joinRootPath("/Users/x/notes", relative)).toThrow("That file is outside the open folder.");
  });

  it.each([
    ["/Users/x/notes", "/users/X/Notes/a/b.md", true, "a/b.md"],
    ["/home/u/Notes", "/home/u/notes/todo.md", false, null],
    ["/home/u/notes", "/home/u/Notes", false, null],
    ["/home/u/notes", "/home/u/notes/Todo.md", false, "Todo.md"],
    ["/Users/x/notes/", "/Users/x/notes/a.md", false, "a.md"],
    ["/Users/x/notes", "/Users/x/notes", false, ""],
    ["/Users/x/notes/", "/USERS/x/notes", true, ""],
    ["/", "/a.md", false, "a.md"],
    ["/home/u/a\\b", "/home/u/a\\b/c\\d.md", false, "c\\d.md"],
    ["/home/u/a", "/home/u/a\\b.md", false, null],
    ["C:\\notes", "c:\\Notes\\sub\\a.md", true, "sub/a.md"],
    ["/notes", "/notesB/a.md", true, null],
    ["/notes", "/notes/../etc/a.md", false, null],
    ["/notes", guidePath, false, null],
    ["/notes", "a.md", true, null],
  ])("relativeToRoot(%j, %j) ignoring case %j is %j", (folder, path, ignoreCase, expected) => {
    expect(relativeToRoot(folder, path, ignoreCase)).toBe(expected);
  });
});

type Shape = string | [string, Shape[]];

// Folders as [name, children], files as their names, so expected trees read at a glance.
function shape(nodes: FileTreeNode[]): Shape[] {
  return nodes.map((node) => (node.kind === "folder" ? [node.name, shape(node.children)] : node.name));
}

describe("buildFileTree", () => {
  it("keeps Markdown files, puts folders first and sorts names", () => {
    const tree = buildFileTree(["b.md", "Notes/B/c.md", "a.txt", "../x.md", "docs/z.md"]);
    expect(shape(tree)).toEqual([["docs", ["z.md"]], ["Notes", [["B", ["c.md"]]]], "b.md"]);
    expect(tree[1]).toMatchObject({ kind: "folder", name: "Notes", relativePath: "Notes" });
    expect(tree[1].children[0]).toMatchObject({ kind: "folder", name: "B", relativePath: "Notes/B" });
    expect(tree[1].children[0].children[0]).toEqual({
      kind: "file",
      name: "c.md",
      relativePath: "Notes/B/c.md",
      children: [],
    });
  });

  it("puts folders before files even when a file's name comes first", () => {
    expect(shape(buildFileTree(["a.md", "z/y.md", "z/a/b.md", "z/c.md"]))).toEqual([
      ["z", [["a", ["b.md"]], "c.md", "y.md"]],
      "a.md",
    ]);
  });

  it("keeps the whole-path order for names equal but for case or accents", () => {
    expect(shape(buildFileTree(["Beta.MD", "é.md", "beta.md", "e.md"]))).toEqual(["beta.md", "Beta.MD", "e.md", "é.md"]);
    expect(shape(buildFileTree(["a/x.md", "A/y.md"]))).toEqual([
      ["a", ["x.md"]],
      ["A", ["y.md"]],
    ]);
  });

  it("normalises listed paths and drops what is not a folder-relative Markdown path", () => {
    const tree = buildFileTree(["sub/n.md", " sub/m.markdown", "/abs.md", "C:x.md", "a/./b.md", "x.MDX", "dir/", "a\\b.md"]);
    // A backslash is part of the name, not a folder.
    expect(shape(tree)).toEqual([["sub", ["m.markdown", "n.md"]], "a\\b.md", "x.MDX"]);
    expect(tree[0].children.map((node) => node.relativePath)).toEqual(["sub/m.markdown", "sub/n.md"]);
  });

  it("gives an empty tree for a listing without Markdown files", () => {
    expect(buildFileTree([])).toEqual([]);
    expect(buildFileTree(["a.txt", "b/c.png"])).toEqual([]);
  });

  it("does not change the list it is given", () => {
    const listing = ["b.md", "a.md"];
    buildFileTree(listing);
    expect(listing).toEqual(["b.md", "a.md"]);
  });

  it("lists top-level folders without descending", () => {
    const tree = buildFileTree(["a/b/c.md", "d/e.md", "f.md"]);
    expect(topLevelFolders(tree)).toEqual(["a", "d"]);
    expect(topLevelFolders([])).toEqual([]);
  });
});
