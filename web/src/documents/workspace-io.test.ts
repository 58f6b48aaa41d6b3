import { afterEach, describe, expect, it } from "vitest";
import { writeThroughHandle } from "./document-io";
import {
  badNewNameMessage,
  createFolderFile,
  deleteFolderFile,
  folderClosedMessage,
  listFolder,
  maxListedFiles,
  noFolderPickerMessage,
  notMarkdownMessage,
  openFolderFile,
  pickFolder,
  rootFromPath,
  type BrowserDirectoryHandle,
} from "./workspace-io";
import type { WorkspaceRoot } from "./workspace-rules";

afterEach(() => {
  for (const key of ["__PENRILL_DESKTOP__", "__PENRILL_INTERNALS__", "showDirectoryPicker"]) {
    delete (globalThis as Record<string, unknown>)[key];
  }
});

// The desktop bridge: answers the folder commands and the folder dialog, and logs each call.
function installDesktop(answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  const invoke = async (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    const answer = answers[command];
    if (!answer) throw `unknown command ${command}`;
    return answer(args);
  };
  Object.assign(globalThis, {
    __PENRILL_DESKTOP__: true,
    __PENRILL_INTERNALS__: { invoke, metadata: { currentWindow: { label: "main" } } },
  });
  return calls;
}

// An in-memory directory tree behind the parts of the File System Access API the workspace uses.
type Tree = { [name: string]: string | Tree };

function notFound(): DOMException {
  return new DOMException("A requested file or directory could not be found.", "NotFoundError");
}

function memoryFolder(name: string, tree: Tree): BrowserDirectoryHandle {
  const fileHandle = (fileName: string) => ({
    kind: "file" as const,
    name: fileName,
    getFile: async () => new File([tree[fileName] as string], fileName),
    createWritable: async () => {
      let text = "";
      return {
        write: async (data: string) => void (text += data),
        close: async () => void (tree[fileName] = text),
      };
    },
  });
  return {
    kind: "directory",
    name,
    async *values() {
      for (const [entry, value] of Object.entries(tree)) {
        yield typeof value === "string" ? fileHandle(entry) : memoryFolder(entry, value);
      }
    },
    getDirectoryHandle: async (entry) => {
      const value = tree[entry];
      if (value === undefined) throw notFound();
      if (typeof value === "string") throw new DOMException("not a folder", "TypeMismatchError");
      return memoryFolder(entry, value);
    },
    getFileHandle: async (entry, options) => {
      const value = tree[entry];
      if (value === undefined) {
        if (!options?.create) throw notFound();
        tree[entry] = "";
      } else if (typeof value !== "string") {
        throw new DOMException("not a file", "TypeMismatchError");
      }
      return fileHandle(entry);
    },
    removeEntry: async (entry) => {
      if (!(entry in tree)) throw notFound();
      delete tree[entry];
    },
  };
}

async function browserRoot(tree: Tree, name = "notes"): Promise<WorkspaceRoot> {
  Object.assign(globalThis, { showDirectoryPicker: async () => memoryFolder(name, tree) });
  const root = await pickFolder();
  if (!root) throw new Error("no root");
  return root;
}

function nested(levels: number, leaf: Tree): Tree {
  let tree = leaf;
  for (let level = levels; level >= 1; level--) tree = { [`l${level}`]: tree };
  return tree;
}

describe("desktop folder routes", () => {
  it("picks a folder through the chooser; a cancel gives none", async () => {
    const answers: unknown[] = ["/home/ann/Notes", [{ path: "/srv/Docs" }], null];
    const calls = installDesktop({ "plugin:dialog|open": () => answers.shift() });
    expect(await pickFolder()).toEqual({ label: "Notes", rootPath: "/home/ann/Notes", token: null });
    expect(await pickFolder()).toEqual({ label: "Docs", rootPath: "/srv/Docs", token: null });
    expect(await pickFolder()).toBeNull();
    expect(calls[0].args).toEqual({
      options: { directory: true, multiple: false, recursive: true, title: "Open folder" },
    });
  });

  it("lists, opens, creates and deletes through the folder commands", async () => {
    const calls = installDesktop({
      list_markdown_files: () => ["a.md", "notes/b.md"],
      read_text_file: () => "# B",
      // The native answer has the links resolved; the tab keeps the chosen folder's spelling.
      create_markdown_file: (args) => `/data/docs/${args.relative}`,
      delete_markdown_file: () => null,
    });
    const root = rootFromPath("/srv/docs");
    expect(await listFolder(root)).toEqual(["a.md", "notes/b.md"]);
    expect(await openFolderFile(root, "notes/b.md")).toEqual({ path: "/srv/docs/notes/b.md", token: null, markdown: "# B" });
    expect(await createFolderFile(root, "notes", " Ideas ")).toEqual({
      path: "/srv/docs/notes/Ideas.md",
      token: null,
      markdown: "",
    });
    await deleteFolderFile(root, "notes/b.md");
    expect(calls.map(({ command, args }) => [command, args])).toEqual([
      ["list_markdown_files", { root: "/srv/docs" }],
      ["read_text_file", { path: "/srv/docs/notes/b.md" }],
      ["create_markdown_file", { root: "/srv/docs", relative: "notes/Ideas.md" }],
      ["delete_markdown_file", { root: "/srv/docs", relative: "notes/b.md" }],
    ]);
  });

  it("passes the native failure text on unchanged", async () => {
    installDesktop({
      list_markdown_files: () => {
        throw "No such file or directory (os error 2)";
      },
    });
    await expect(listFolder(rootFromPath("/gone"))).rejects.toBe("No such file or directory (os error 2)");
  });

  it.each([
    ["a name without extension in the folder itself", "", "Ideas", "Ideas.md"],
    ["a name in a sub-folder", "notes/deep", "plan.markdown", "notes/deep/plan.markdown"],
    ["a name with another extension", "notes", "x.txt", badNewNameMessage],
    ["an empty name", "notes", "   ", badNewNameMessage],
    ["a name with a separator", "", "a/b.md", badNewNameMessage],
    ["a selected folder that leaves the root", "..", "a.md", "That file is outside the open folder."],
  ])("creation: %s", async (_name, folder, typed, expected) => {
    const calls = installDesktop({ create_markdown_file: (args) => `/r/${args.relative}` });
    const created = createFolderFile(rootFromPath("/r"), folder, typed);
    if (expected.endsWith(".")) {
      await expect(created).rejects.toThrow(expected);
      expect(calls).toEqual([]);
    } else {
      expect((await created).path).toBe(`/r/${expected}`);
    }
  });

  it.each(["notes/a.txt", "../a.md", "/etc/a.md", ""])("refuses to open or delete %j", async (path) => {
    const calls = installDesktop({});
    await expect(openFolderFile(rootFromPath("/r"), path)).rejects.toThrow(notMarkdownMessage);
    await expect(deleteFolderFile(rootFromPath("/r"), path)).rejects.toThrow(notMarkdownMessage);
    expect(calls).toEqual([]);
  });
});

describe("browser folder routes", () => {
  it("fails plainly without a directory picker", async () => {
    await expect(pickFolder()).rejects.toThrow(noFolderPickerMessage);
  });

  it("names an unnamed folder and refuses a root whose handle is not registered", async () => {
    const root = await browserRoot({}, "");
    expect(root.label).toBe("Folder");
    await expect(listFolder({ ...root, token: "unknown" })).rejects.toThrow(folderClosedMessage);
    await expect(listFolder({ label: "x", rootPath: "/on/desktop", token: null })).rejects.toThrow(folderClosedMessage);
  });

  it("lists Markdown files in locale order and passes over skipped folders", async () => {
    const root = await browserRoot({
      "b.md": "",
      "A.mdx": "",
      "image.png": "",
      "readme.txt": "",
      node_modules: { "x.md": "" },
      ".git": { "y.md": "" },
      dist: { "z.md": "" },
      distant: { "kept.md": "" },
    });
    expect(await listFolder(root)).toEqual(["A.mdx", "b.md", "distant/kept.md"]);
  });

  it("reads down to 16 levels below the root and no deeper", async () => {
    const sixteen = await browserRoot(nested(16, { "in.md": "" }));
    expect(await listFolder(sixteen)).toHaveLength(1);
    const seventeen = await browserRoot(nested(17, { "out.md": "" }));
    expect(await listFolder(seventeen)).toEqual([]);
  });

  it("stops at the file limit, keeping the first files in entry order", async () => {
    const tree: Tree = {};
    for (let index = 0; index < 5000; index++) tree[`f${index}.md`] = "";
    const listed = await listFolder(await browserRoot(tree));
    expect(listed).toHaveLength(maxListedFiles);
    expect(listed).toContain("f3999.md");
    expect(listed).not.toContain("f4000.md");
  });

  it("opens a file for saving in place, creates one beside it and deletes it", async () => {
    // A byte-order mark is the file's own text and stays, as every other read route keeps it.
    const tree: Tree = { notes: { "a.md": "\uFEFF# A" } };
    const root = await browserRoot(tree);
    const opened = await openFolderFile(root, "notes/a.md");
    expect(opened).toMatchObject({ path: "notes/a.md", markdown: "\uFEFF# A" });
    await writeThroughHandle(opened.token as string, "# A, edited");
    expect((tree.notes as Tree)["a.md"]).toBe("# A, edited");

    const created = await createFolderFile(root, "notes", "Ideas");
    expect(created).toMatchObject({ path: "notes/Ideas.md", markdown: "" });
    expect((tree.notes as Tree)["Ideas.md"]).toBe("");
    await expect(createFolderFile(root, "notes", "Ideas.md")).rejects.toThrow("That file already exists.");
    await expect(createFolderFile(root, "missing", "x")).rejects.toMatchObject({ name: "NotFoundError" });

    await deleteFolderFile(root, "notes/a.md");
    expect(Object.keys(tree.notes)).toEqual(["Ideas.md"]);
  });

  it("refuses to create over a folder of the same name with the browser's answer", async () => {
    const root = await browserRoot({ "plan.md": {} });
    await expect(createFolderFile(root, "", "plan.md")).rejects.toMatchObject({ name: "TypeMismatchError" });
  });
});
