import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { useEditor, type EditorContext } from "../shell/editor-context";
import { EditorProvider } from "../shell/EditorProvider";
import { FilePane } from "../shell/FilePane";
import { useWorkspace, type WorkspaceContext } from "./workspace-context";
import { workspaceKey, type StoredWorkspace } from "./workspace-record";
import { WorkspaceProvider } from "./WorkspaceProvider";

type Globals = { __PENRILL_DESKTOP__?: unknown; __PENRILL_INTERNALS__?: unknown };
const globals = globalThis as unknown as Globals;

/**
 * A desktop shell whose disk is a set of absolute file paths. Folder listings
 * can be held back to answer out of order; dialogs answer from a queue.
 */
function folderShell(paths: string[]) {
  const disk = new Map(paths.map((path) => [path, `# ${path}`]));
  const dialogAnswers: unknown[] = [];
  const heldListings: Array<() => void> = [];
  let holdListings = false;
  const calls: Array<[string, Record<string, unknown>]> = [];
  const list = (root: string) => {
    const inside = [...disk.keys()].filter((path) => path.startsWith(`${root}/`));
    if (inside.length === 0 && ![...disk.keys()].some((path) => path === root)) {
      return Promise.reject("No such file or directory (os error 2)");
    }
    return Promise.resolve(inside.map((path) => path.slice(root.length + 1)).sort());
  };
  globals.__PENRILL_DESKTOP__ = true;
  globals.__PENRILL_INTERNALS__ = {
    metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
    transformCallback: () => 1,
    unregisterCallback: () => {},
    invoke(command: string, args: Record<string, unknown> = {}) {
      calls.push([command, args]);
      switch (command) {
        case "plugin:dialog|open":
          return Promise.resolve(dialogAnswers.shift() ?? null);
        case "list_markdown_files": {
          if (!holdListings) return list(args.root as string);
          return new Promise((resolve, reject) => heldListings.push(() => list(args.root as string).then(resolve, reject)));
        }
        case "read_text_file": {
          const text = disk.get(args.path as string);
          return text === undefined ? Promise.reject("No such file or directory (os error 2)") : Promise.resolve(text);
        }
        case "create_markdown_file": {
          const path = `${args.root}/${args.relative}`;
          if (disk.has(path)) return Promise.reject("That file already exists.");
          disk.set(path, "");
          return Promise.resolve(path);
        }
        case "delete_markdown_file":
          disk.delete(`${args.root}/${args.relative}`);
          return Promise.resolve(null);
        default:
          return Promise.resolve(null);
      }
    },
  };
  return {
    disk,
    calls,
    dialogAnswers,
    holdListings: () => void (holdListings = true),
    releaseListing: async (index: number) => {
      await act(async () => heldListings[index]());
      await flush();
    },
  };
}

let editor: EditorContext;
let workspace: WorkspaceContext;
function Probe() {
  editor = useEditor();
  workspace = useWorkspace();
  return null;
}

async function flush() {
  for (let round = 0; round < 6; round += 1) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  }
}

async function mount() {
  render(
    <EditorProvider>
      <WorkspaceProvider>
        <FilePane />
        <Probe />
      </WorkspaceProvider>
    </EditorProvider>,
  );
  await flush();
}

async function click(element: Element) {
  await act(async () => {
    fireEvent.click(element);
  });
  await flush();
}

function row(path: string): HTMLElement {
  const found = [...document.querySelectorAll('[data-testid="file-row"]')].find((element) => element.getAttribute("data-path") === path);
  if (!found) throw new Error(`no row ${path}`);
  return found as HTMLElement;
}

function rowPaths(): string[] {
  return [...document.querySelectorAll('[data-testid="file-row"]')].map((element) => element.getAttribute("data-path")!);
}

function stored(): StoredWorkspace {
  return JSON.parse(localStorage.getItem(workspaceKey) ?? "null") as StoredWorkspace;
}

async function openFolder(shell: ReturnType<typeof folderShell>, path: string) {
  shell.dialogAnswers.push(path);
  await act(async () => {
    void workspace.openFolder();
  });
  await flush();
}

const files = ["/d/top.md", "/d/notes/a.md", "/d/notes/deep/b.md", "/d/other/c.md"];

beforeAll(async () => {
  await import("../platform/shell-services");
});

beforeEach(() => localStorage.clear());

afterEach(() => {
  cleanup();
  delete globals.__PENRILL_DESKTOP__;
  delete globals.__PENRILL_INTERNALS__;
  localStorage.clear();
});

describe("the folder and its tree", () => {
  it("opens a chosen folder with exactly its top-level folders expanded, even over a restored expansion", async () => {
    localStorage.setItem(workspaceKey, JSON.stringify({ rootPath: "/d", paneOpen: true, expanded: ["notes/deep", "gone"] }));
    const shell = folderShell(files);
    await mount();
    expect(rowPaths()).toEqual(["notes", "other", "top.md"]);
    expect([...workspace.expanded]).toEqual(["notes/deep", "gone"]);

    // A cancelled chooser changes nothing.
    await click(screen.getByTestId("change-folder"));
    expect(rowPaths()).toEqual(["notes", "other", "top.md"]);
    await openFolder(shell, "/d");
    expect(rowPaths()).toEqual(["notes", "notes/deep", "notes/a.md", "other", "other/c.md", "top.md"]);
    expect(row("notes/deep").getAttribute("aria-expanded")).toBe("false");
    expect(stored()).toEqual({ rootPath: "/d", paneOpen: true, expanded: ["notes", "other"] });
  });

  it("forgets a restored folder that has gone, naming the failure in the status bar", async () => {
    localStorage.setItem(workspaceKey, JSON.stringify({ rootPath: "/gone", paneOpen: true, expanded: ["a"] }));
    folderShell(files);
    await mount();
    expect(workspace.root).toBeNull();
    expect(screen.getByRole("heading").textContent).toBe("Files");
    expect(screen.getByTestId("open-folder").textContent).toContain("Open a folder to see the markdown files inside it.");
    expect(editor.state.toast).toBe("No such file or directory (os error 2)");
    expect(stored()).toEqual({ rootPath: null, paneOpen: true, expanded: ["a"] });
  });

  it("drops a listing that answers after another folder was chosen", async () => {
    const shell = folderShell(["/one/first.md", "/two/second.md"]);
    await mount();
    shell.holdListings();
    await openFolder(shell, "/one");
    await openFolder(shell, "/two");
    expect(screen.getByRole("heading").textContent).toBe("two");
    await shell.releaseListing(1);
    await shell.releaseListing(0);
    expect(rowPaths()).toEqual(["second.md"]);
  });

  it("toggles a folder, selects it, and shows the form inside it after New file", async () => {
    const shell = folderShell(files);
    await mount();
    await openFolder(shell, "/d");
    await click(row("notes"));
    expect(row("notes").getAttribute("aria-expanded")).toBe("false");
    expect(row("notes").classList.contains("is-selected")).toBe(true);
    await click(screen.getByTestId("new-file"));
    expect(row("notes").getAttribute("aria-expanded")).toBe("true");
    const group = row("notes").parentElement!.querySelector('[role="group"]')!;
    expect(group.firstElementChild!.matches("form.file-create")).toBe(true);
    expect(document.activeElement).toBe(screen.getByTestId("new-file-name"));
  });
});

describe("creating and deleting files", () => {
  it("creates Ideas in notes as notes/Ideas.md, opens it clean and lists it", async () => {
    const shell = folderShell(files);
    await mount();
    await openFolder(shell, "/d");
    await click(row("notes/a.md").querySelector(".file-row-main")!);
    expect(workspace.selectedDirectory).toBe("notes");
    expect(row("notes/a.md").classList.contains("is-active")).toBe(true);

    await click(screen.getByTestId("new-file"));
    const input = screen.getByTestId("new-file-name");
    fireEvent.change(input, { target: { value: "x.txt" } });
    await act(async () => {
      fireEvent.submit(input);
    });
    await flush();
    expect(editor.state.toast).toBe("Name the file, or end it with .md.");
    expect((screen.getByTestId("new-file-name") as HTMLInputElement).value).toBe("x.txt");

    fireEvent.change(input, { target: { value: "Ideas" } });
    await act(async () => {
      fireEvent.submit(input);
    });
    await flush();
    expect(shell.disk.has("/d/notes/Ideas.md")).toBe(true);
    expect(screen.queryByTestId("new-file-name")).toBeNull();
    expect(editor.active).toMatchObject({ path: "/d/notes/Ideas.md", markdown: "", savedMarkdown: "" });
    expect(rowPaths()).toContain("notes/Ideas.md");
    expect(row("notes/Ideas.md").classList.contains("is-active")).toBe(true);
  });

  it("deletes a file whose tab has unsaved edits after the pane's one question", async () => {
    const shell = folderShell(files);
    await mount();
    await openFolder(shell, "/d");
    await click(row("top.md").querySelector(".file-row-main")!);
    act(() => editor.updateMarkdown(editor.active!.id, "unsaved words"));

    await click(row("top.md").querySelector('[data-testid="delete-file"]')!);
    expect(screen.getByRole("dialog").textContent).toContain(
      "top.md has unsaved edits in an open tab. Deleting the file will lose those edits.",
    );
    await click(screen.getByTestId("confirm-delete"));
    expect(shell.disk.has("/d/top.md")).toBe(false);
    expect(editor.state.tabs.map((tab) => tab.path)).not.toContain("/d/top.md");
    expect(editor.state.confirm).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(rowPaths()).not.toContain("top.md");
  });

  it("opens and deletes a name holding a backslash, and says plainly what it cannot list", async () => {
    const shell = folderShell(["/d/a\\b.md", "/d/bad\uFFFD.md", "/d/top.md"]);
    await mount();
    await openFolder(shell, "/d");
    expect(rowPaths()).toEqual(["a\\b.md", "top.md"]);
    expect(row("a\\b.md").dataset.kind).toBe("file");
    expect(screen.getByText("1 file name cannot be shown here.")).toBeTruthy();

    await click(row("a\\b.md").querySelector(".file-row-main")!);
    expect(editor.active).toMatchObject({ path: "/d/a\\b.md", markdown: "# /d/a\\b.md" });
    expect(row("a\\b.md").classList.contains("is-active")).toBe(true);
    await click(row("a\\b.md").querySelector('[data-testid="delete-file"]')!);
    await click(screen.getByTestId("confirm-delete"));
    expect(shell.calls).toContainEqual(["delete_markdown_file", { root: "/d", relative: "a\\b.md" }]);
    expect(editor.state.tabs.map((tab) => tab.path)).not.toContain("/d/a\\b.md");
    expect(rowPaths()).toEqual(["top.md"]);
  });

  it("creates the new file where the form stands once the selected folder has left the tree", async () => {
    const shell = folderShell(["/d/top.md", "/d/notes/only.md"]);
    await mount();
    await openFolder(shell, "/d");
    // Closing and opening the folder leaves it selected.
    await click(row("notes"));
    await click(row("notes"));
    await click(row("notes/only.md").querySelector('[data-testid="delete-file"]')!);
    await click(screen.getByTestId("confirm-delete"));
    expect(rowPaths()).toEqual(["top.md"]);
    expect(workspace.selectedDirectory).toBe("notes");

    await click(screen.getByTestId("new-file"));
    const input = screen.getByTestId("new-file-name");
    expect(input.closest('[role="group"]')).toBeNull();
    fireEvent.change(input, { target: { value: "Ideas" } });
    await act(async () => {
      fireEvent.submit(input);
    });
    await flush();
    expect(shell.calls.filter(([command]) => command === "create_markdown_file")).toEqual([
      ["create_markdown_file", { root: "/d", relative: "Ideas.md" }],
    ]);
    expect(rowPaths()).toEqual(["Ideas.md", "top.md"]);
  });

  it("ends a waiting delete when another folder is chosen, so nothing there is deleted", async () => {
    const shell = folderShell(["/a/README.md", "/b/README.md"]);
    await mount();
    await openFolder(shell, "/a");
    await click(row("README.md").querySelector('[data-testid="delete-file"]')!);
    expect(screen.getByRole("dialog").textContent).toContain("Delete README.md?");
    await openFolder(shell, "/b");
    expect(screen.getByRole("heading").textContent).toBe("b");
    expect(screen.queryByTestId("confirm-delete")).toBeNull();
    await click(row("README.md").querySelector('[data-testid="delete-file"]')!);
    await click(screen.getByText("Cancel"));
    expect(shell.calls.some(([command]) => command === "delete_markdown_file")).toBe(false);
    expect([...shell.disk.keys()]).toEqual(["/a/README.md", "/b/README.md"]);
  });

  it("asks plainly for a file without unsaved edits, and Cancel keeps it", async () => {
    const shell = folderShell(files);
    await mount();
    await openFolder(shell, "/d");
    await click(row("other/c.md").querySelector('[data-testid="delete-file"]')!);
    expect(screen.getByRole("dialog").textContent).toContain("Delete c.md? This removes the file from the folder.");
    await click(screen.getByText("Cancel"));
    expect(shell.disk.has("/d/other/c.md")).toBe(true);
    expect(shell.calls.some(([command]) => command === "delete_markdown_file")).toBe(false);
  });
});
