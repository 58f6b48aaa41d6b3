import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { WorkspaceProvider } from "../documents/WorkspaceProvider";
import { loadRichEditor } from "../editor/LazyRichEditor";
import { AppLayout } from "./AppLayout";
import { useEditor, type EditorContext } from "./editor-context";
import { EditorProvider } from "./EditorProvider";
import { sessionKey, type StoredSession, type StoredTab } from "./session";

type Globals = { __PENRILL_DESKTOP__?: unknown; __PENRILL_INTERNALS__?: unknown };
const globals = globalThis as unknown as Globals;

/**
 * A desktop shell that keeps files in memory, records every call, and lets a
 * test deliver shell events to the page's registered callbacks.
 */
/** Marks a stand-in file that cannot be read; the rest of its text is the read error. */
const unreadablePrefix = "\u0000unreadable:";

/** Where the stand-in shell keeps the session record it is asked to write, and the clean texts that record leaves out. */
const sessionFile = "<session record>";
const cleanTextsFile = "<clean texts>";

/** `failSessionFile`: true refuses both session records, "texts" only the clean texts. */
function standInShell(files: Record<string, string> = {}, failSessionFile: boolean | "texts" = false) {
  const disk = new Map(Object.entries(files));
  const callbacks = new Map<number, (data: unknown) => void>();
  const listeners = new Map<string, number>();
  const calls: Array<[string, Record<string, unknown>]> = [];
  const pendingReads: Array<() => void> = [];
  let holdReads = false;
  let nextId = 1;
  Object.defineProperty(globalThis, "__PENRILL_DESKTOP__", { value: true, configurable: true });
  globals.__PENRILL_INTERNALS__ = {
    metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } },
    transformCallback(fn: (data: unknown) => void) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    invoke(command: string, args: Record<string, unknown> = {}) {
      calls.push([command, args]);
      switch (command) {
        case "plugin:event|listen":
          listeners.set(args.event as string, args.handler as number);
          return Promise.resolve(listeners.size);
        case "read_text_file": {
          const answer = () => {
            const text = disk.get(args.path as string);
            if (text === undefined) return Promise.reject("No such file or directory (os error 2)");
            // A file the stand-in cannot read holds its read error after this prefix.
            return text.startsWith(unreadablePrefix) ? Promise.reject(text.slice(unreadablePrefix.length)) : Promise.resolve(text);
          };
          if (!holdReads) return answer();
          return new Promise((resolve, reject) => pendingReads.push(() => answer().then(resolve, reject)));
        }
        case "write_text_file":
          disk.set(args.path as string, args.contents as string);
          return Promise.resolve(null);
        case "read_session_record":
          return Promise.resolve(disk.get(args.part === "texts" ? cleanTextsFile : sessionFile) ?? null);
        case "write_session_record":
          if (failSessionFile === true || (failSessionFile === "texts" && args.part === "texts")) {
            return Promise.reject("No space left on device (os error 28)");
          }
          disk.set(args.part === "texts" ? cleanTextsFile : sessionFile, args.contents as string);
          return Promise.resolve(null);
        default:
          return Promise.resolve(null);
      }
    },
  };
  return {
    disk,
    calls,
    commands: () => calls.map(([command]) => command),
    holdReads() {
      holdReads = true;
    },
    releaseReads() {
      holdReads = false;
      pendingReads.splice(0).forEach((release) => release());
    },
    async fire(event: string, payload: unknown = null) {
      const id = listeners.get(event);
      if (id === undefined || !callbacks.has(id)) throw new Error(`nothing listens to ${event}`);
      await act(async () => {
        callbacks.get(id)!({ event, id: 0, payload });
      });
      await flush();
    },
  };
}

let editor: EditorContext;
function Probe() {
  editor = useEditor();
  return null;
}

async function flush() {
  for (let round = 0; round < 5; round += 1) {
    await act(async () => {
      await Promise.resolve();
    });
  }
}

async function mountApp() {
  const view = render(
    <EditorProvider>
      <WorkspaceProvider>
        <AppLayout />
      </WorkspaceProvider>
      <Probe />
    </EditorProvider>,
  );
  await flush();
  return view;
}

function storedTab(partial: Partial<StoredTab>): StoredTab {
  return { id: crypto.randomUUID(), path: null, markdown: "", savedMarkdown: "", mode: "source", ...partial };
}

function seedSession(tabs: StoredTab[], extra: Partial<StoredSession> = {}) {
  localStorage.setItem(sessionKey, JSON.stringify({ version: 1, theme: "system", activeIndex: 0, tabs, ...extra }));
}

function storedSession(): StoredSession | null {
  const text = localStorage.getItem(sessionKey);
  return text ? (JSON.parse(text) as StoredSession) : null;
}

function press(key: string, modifiers: Partial<KeyboardEventInit> = {}) {
  act(() => {
    fireEvent.keyDown(window, { key, ...modifiers });
  });
}

beforeAll(async () => {
  // Warm the lazily loaded shell services so their first use settles within a flush.
  await import("../platform/shell-services");
});

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete globals.__PENRILL_DESKTOP__;
  delete globals.__PENRILL_INTERNALS__;
  localStorage.clear();
});

describe("session restore and persistence", () => {
  test("a first start shows one empty Untitled tab and writes a fresh record only after hydration", async () => {
    localStorage.setItem(sessionKey, JSON.stringify({ version: 2, tabs: [] }));
    await mountApp();
    expect(editor.state.tabs).toHaveLength(1);
    expect(screen.getByRole("tab").textContent).toContain("Untitled");
    expect(document.title).toBe("Untitled \u2014 Penrill");
    act(() => vi.advanceTimersByTime(199));
    expect(storedSession()).toEqual({ version: 2, tabs: [] });
    act(() => vi.advanceTimersByTime(1));
    expect(storedSession()).toMatchObject({ version: 1, theme: "system", activeIndex: 0 });
  });

  test("nothing is written while restore still reads files, not even on pagehide or a close request", async () => {
    const shell = standInShell({ "/notes/plan.md": "disk text" });
    seedSession([storedTab({ path: "/notes/plan.md", markdown: "old", savedMarkdown: "old" })], { theme: "dark" });
    const before = localStorage.getItem(sessionKey);
    shell.holdReads();
    await mountApp();
    expect(editor.state.tabs).toHaveLength(0);
    expect(screen.getByTestId("welcome")).toBeTruthy();
    window.dispatchEvent(new Event("pagehide"));
    await shell.fire("penrill://close-requested");
    act(() => vi.advanceTimersByTime(1000));
    expect(localStorage.getItem(sessionKey)).toBe(before);
    expect(shell.commands()).toContain("plugin:window|destroy");

    shell.releaseReads();
    await flush();
    expect(editor.state.tabs[0]).toMatchObject({ markdown: "disk text", savedMarkdown: "disk text" });
    expect(editor.state.theme).toBe("dark");
    window.dispatchEvent(new Event("pagehide"));
    expect(storedSession()?.tabs[0].markdown).toBe("disk text");
  });

  test("restore re-reads clean files, keeps dirty text, and marks missing files", async () => {
    const shell = standInShell({ "/notes/a.md": "a from disk", "/notes/b.md": "b from disk" });
    const clean = storedTab({ path: "/notes/a.md", markdown: "a stored", savedMarkdown: "a stored" });
    const dirty = storedTab({ path: "/notes/b.md", markdown: "b edited", savedMarkdown: "b stored" });
    const gone = storedTab({ path: "/notes/gone.md", markdown: "kept", savedMarkdown: "kept", mode: "rich" });
    const guide = storedTab({ path: "corvel:guide", markdown: "my guide", savedMarkdown: "my guide" });
    seedSession([clean, dirty, gone, guide], { activeIndex: 9 });
    await mountApp();
    const reads = shell.calls.filter(([command]) => command === "read_text_file").map(([, args]) => args.path);
    expect(reads).toEqual(["/notes/a.md", "/notes/gone.md"]);
    const [a, b, missing, restoredGuide] = editor.state.tabs;
    expect(a).toMatchObject({ id: clean.id, markdown: "a from disk", savedMarkdown: "a from disk", token: null });
    expect(b).toMatchObject({ markdown: "b edited", savedMarkdown: "b stored" });
    expect(missing).toMatchObject({ markdown: "kept", savedMarkdown: "kept\u0000", mode: "rich" });
    expect(restoredGuide.markdown).toBe("my guide");
    expect(editor.state.activeId).toBe(guide.id);
    expect(screen.getByRole("status").textContent).toBe("gone.md is missing on disk. Save to write it again.");

    act(() => editor.openGuide());
    expect(editor.state.tabs).toHaveLength(4);
    expect(editor.state.activeId).toBe(guide.id);
  });

  test("a file that exists but cannot be read says why, and saving over it asks first", async () => {
    const huge = `${unreadablePrefix}That file is larger than 8 MB.`;
    const shell = standInShell({ "/notes/huge.md": huge, "/notes/other.md": `${unreadablePrefix}stream did not contain valid UTF-8` });
    seedSession([
      storedTab({ path: "/notes/huge.md", markdown: "kept", savedMarkdown: "kept" }),
      storedTab({ path: "/notes/gone.md", markdown: "g", savedMarkdown: "g" }),
    ]);
    await mountApp();
    expect(editor.state.toast).toBe(
      "huge.md could not be read: That file is larger than 8 MB. gone.md is missing on disk. Save to write it again.",
    );

    await act(async () => editor.save());
    expect(shell.disk.get("/notes/huge.md")).toBe(huge);
    expect(editor.state.confirm).toMatchObject({ title: "Replace the file on disk?", confirmLabel: "Replace" });
    expect(editor.state.confirm?.message).toContain("That file is larger than 8 MB.");
    act(() => editor.dismissConfirm());
    expect(shell.disk.get("/notes/huge.md")).toBe(huge);

    await act(async () => editor.save());
    await act(async () => editor.acceptConfirm());
    await flush();
    expect(shell.disk.get("/notes/huge.md")).toBe("kept");
    expect(editor.state.toast).toBe("Saved");

    // A missing file is written again without a question.
    act(() => editor.activate(editor.state.tabs[1].id));
    await act(async () => editor.save());
    expect(editor.state.confirm).toBeNull();
    expect(shell.disk.get("/notes/gone.md")).toBe("g");

    // Two unreadable files give the counted form.
    cleanup();
    seedSession([
      storedTab({ path: "/notes/huge.md", markdown: "1", savedMarkdown: "1" }),
      storedTab({ path: "/notes/other.md", markdown: "2", savedMarkdown: "2" }),
    ]);
    shell.disk.set("/notes/huge.md", huge);
    await mountApp();
    expect(editor.state.toast).toBe("2 files could not be read: That file is larger than 8 MB.");
  });

  test("a clean file gone at the next start keeps its text, and a save over it once it is back asks first", async () => {
    // The records as the program left them at a kill: the shell's file written, the page's not yet.
    const shell = standInShell({ "/d/notes.md": "my notes" });
    seedSession([storedTab({ id: "notes", path: "/d/notes.md", markdown: "my notes", savedMarkdown: "my notes" })]);
    await mountApp();
    act(() => vi.advanceTimersByTime(100));
    await flush();
    const fileRecord = shell.disk.get(sessionFile)!;
    const lostPage = { ...JSON.parse(fileRecord), savedAt: 1 };
    // The same kill after a full page storage had dropped the clean text from its newer record.
    const reducedPage = { ...JSON.parse(fileRecord), savedAt: Date.now() + 1 };
    reducedPage.tabs[0] = { ...reducedPage.tabs[0], markdown: "", savedMarkdown: "" };
    for (const page of [lostPage, reducedPage]) {
      cleanup();
      localStorage.setItem(sessionKey, JSON.stringify(page));
      shell.disk.set(sessionFile, fileRecord);
      shell.disk.delete("/d/notes.md");
      await mountApp();
      expect(editor.state.tabs[0]).toMatchObject({ markdown: "my notes", savedMarkdown: "my notes\u0000" });
      expect(editor.state.toast).toBe("notes.md is missing on disk. Save to write it again.");

      // The drive is back and someone changed the file meanwhile.
      shell.disk.set("/d/notes.md", "edited elsewhere");
      await act(async () => editor.save());
      expect(editor.state.confirm).toMatchObject({ title: "Replace the file on disk?", confirmLabel: "Replace" });
      expect(editor.state.confirm?.message).toBe(
        "notes.md on disk is not the text this tab last had. Saving replaces it with this tab's text.",
      );
      act(() => editor.dismissConfirm());
      expect(shell.disk.get("/d/notes.md")).toBe("edited elsewhere");

      // Back as it was: saved without a question.
      shell.disk.set("/d/notes.md", "my notes");
      await act(async () => editor.save());
      expect(editor.state.confirm).toBeNull();
      expect(editor.state.toast).toBe("Saved");
      expect(editor.state.tabs[0].savedMarkdown).toBe("my notes");
    }
  });

  test("inside the shell a clean file's text is written once, apart, and the records after each key leave it out", async () => {
    const shell = standInShell({ "/d/big.md": "big text" });
    seedSession([storedTab({ id: "big", path: "/d/big.md" }), storedTab({ id: "draft", markdown: "draft" })], { activeIndex: 1 });
    await mountApp();
    const textWrites = () => shell.calls.filter(([command, args]) => command === "write_session_record" && args.part === "texts");
    const keptTexts = () => Object.values(JSON.parse(shell.disk.get(cleanTextsFile)!).texts);
    const settle = async (ms: number) => {
      act(() => vi.advanceTimersByTime(ms));
      await flush();
    };
    for (const key of ["draft 1", "draft 12", "draft 123"]) {
      act(() => editor.updateMarkdown("draft", key));
      await settle(200);
    }
    expect(textWrites()).toHaveLength(1);
    expect(keptTexts()).toEqual(["big text"]);
    // Every file was read, so the kept texts were not.
    expect(shell.calls.some(([command, args]) => command === "read_session_record" && args.part === "texts")).toBe(false);
    for (const record of [JSON.parse(shell.disk.get(sessionFile)!), storedSession()!]) {
      expect(record.tabs[0]).toMatchObject({ markdown: "", savedMarkdown: "", textKey: expect.any(String) });
      expect(record.tabs[1].markdown).toBe("draft 123");
    }

    // A save gives the clean text anew; a restart with the file gone shows that text.
    act(() => editor.activate("big"));
    act(() => editor.updateMarkdown("big", "big text, saved"));
    await act(async () => editor.save());
    await settle(200);
    expect(textWrites()).toHaveLength(2);
    cleanup();
    localStorage.clear();
    shell.disk.delete("/d/big.md");
    await mountApp();
    expect(editor.state.tabs.map((tab) => [tab.markdown, tab.savedMarkdown])).toEqual([
      ["big text, saved", "big text, saved\u0000"],
      ["draft 123", ""],
    ]);
  });

  test("when the clean texts cannot be written apart, the shell's record keeps them itself", async () => {
    const shell = standInShell({ "/d/a.md": "a text" }, "texts");
    seedSession([storedTab({ path: "/d/a.md" })]);
    await mountApp();
    act(() => vi.advanceTimersByTime(200));
    await flush();
    expect(JSON.parse(shell.disk.get(sessionFile)!).tabs[0]).toMatchObject({ markdown: "a text", savedMarkdown: "a text" });
    expect(storedSession()?.tabs[0].markdown).toBe("a text");
    expect(editor.state.toast).toBeNull();
  });

  test("two missing files give the counted message", async () => {
    standInShell();
    seedSession([
      storedTab({ path: "/x/one.md", markdown: "1", savedMarkdown: "1" }),
      storedTab({ path: "/x/two.md", markdown: "2", savedMarkdown: "2" }),
    ]);
    await mountApp();
    expect(editor.state.toast).toBe("2 files are missing on disk. Save to write them again.");
  });

  test("writes 200 ms after the last change; messages and questions cause no write", async () => {
    await mountApp();
    act(() => vi.advanceTimersByTime(200));
    const id = editor.state.tabs[0].id;
    const editor0 = editor;
    act(() => editor0.toggleMode());
    const area = screen.getByTestId("source-editor");
    fireEvent.change(area, { target: { value: "# Hello" } });
    act(() => vi.advanceTimersByTime(150));
    fireEvent.change(area, { target: { value: "# Hello there" } });
    act(() => vi.advanceTimersByTime(199));
    expect(storedSession()?.tabs[0].markdown).toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(storedSession()?.tabs[0]).toEqual({ id, path: null, markdown: "# Hello there", savedMarkdown: "", mode: "source" });

    localStorage.removeItem(sessionKey);
    act(() => editor.notify("Hi"));
    act(() => editor.closeTab(id));
    expect(screen.getByTestId("confirm-dialog")).toBeTruthy();
    act(() => vi.advanceTimersByTime(500));
    expect(localStorage.getItem(sessionKey)).toBeNull();
  });

  test("a refused write is ignored and the next change tries again", async () => {
    await mountApp();
    // Both the whole and the reduced record are refused.
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    act(() => vi.advanceTimersByTime(200));
    expect(storedSession()).toBeNull();
    setItem.mockRestore();
    act(() => editor.newTab());
    act(() => vi.advanceTimersByTime(200));
    expect(storedSession()?.tabs).toHaveLength(2);
  });

  test("a full page storage drops the text of clean files first, and names unsaved documents it cannot keep", async () => {
    const big = "x".repeat(3000);
    standInShell({ "/d/big.md": big }, true);
    seedSession([storedTab({ path: "/d/big.md", markdown: big, savedMarkdown: big })]);
    await mountApp();
    act(() => editor.newTab());
    const draft = editor.state.tabs[1].id;
    act(() => editor.updateMarkdown(draft, "# Plans\nunsaved"));
    // A storage that holds 1,000 characters: the whole record does not fit, the reduced one does.
    const realSetItem = Storage.prototype.setItem;
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key, value) {
      if (value.length > 1000) throw new DOMException("full", "QuotaExceededError");
      realSetItem.call(this, key, value);
    });
    act(() => vi.advanceTimersByTime(200));
    await flush();
    expect(storedSession()?.tabs.map((tab) => tab.markdown)).toEqual(["", "# Plans\nunsaved"]);
    expect(editor.state.toast).toBeNull();

    act(() => editor.updateMarkdown(draft, `# Plans\n${"y".repeat(2000)}`));
    act(() => vi.advanceTimersByTime(200));
    await flush();
    expect(editor.state.toast).toBe("Plans is not kept for a restart. Save it to keep its changes.");
    setItem.mockRestore();
  });

  test("restore takes the newer of the page's record and the shell's file", async () => {
    for (const [pageAt, fileAt, expected] of [
      [2000, 1000, "page text"],
      [1000, 2000, "file text"],
      [undefined, 1, "file text"],
    ] as const) {
      cleanup();
      localStorage.clear();
      const shell = standInShell();
      const record = (markdown: string, savedAt: number | undefined) => ({
        version: 1,
        theme: "system",
        activeIndex: 0,
        tabs: [storedTab({ markdown })],
        savedAt,
      });
      localStorage.setItem(sessionKey, JSON.stringify(record("page text", pageAt)));
      shell.disk.set(sessionFile, JSON.stringify(record("file text", fileAt)));
      await mountApp();
      expect(editor.state.tabs[0].markdown).toBe(expected);
      act(() => vi.advanceTimersByTime(200));
      await flush();
      expect(JSON.parse(shell.disk.get(sessionFile)!).tabs[0].markdown).toBe(expected);
    }
  });
});

describe("status-bar message", () => {
  test("clears 2.4 s after it appears; repeating it does not extend the time, a new one restarts it", async () => {
    await mountApp();
    const status = () => screen.getByRole("status").textContent;
    act(() => editor.notify("Saved"));
    act(() => vi.advanceTimersByTime(1000));
    act(() => editor.notify("Saved"));
    act(() => vi.advanceTimersByTime(1399));
    expect(status()).toBe("Saved");
    act(() => vi.advanceTimersByTime(1));
    expect(status()).toBe("");

    act(() => editor.notify("One"));
    act(() => vi.advanceTimersByTime(2000));
    act(() => editor.notify("Two"));
    act(() => vi.advanceTimersByTime(2000));
    expect(status()).toBe("Two");
    act(() => vi.advanceTimersByTime(400));
    expect(status()).toBe("");
  });
});

describe("shortcuts and questions", () => {
  test("Control shortcuts drive tabs, mode and theme", async () => {
    await mountApp();
    press("n", { ctrlKey: true });
    expect(editor.state.tabs).toHaveLength(2);
    expect(editor.state.activeId).toBe(editor.state.tabs[1].id);
    press("Tab", { ctrlKey: true });
    expect(editor.state.activeId).toBe(editor.state.tabs[0].id);
    press("Tab", { ctrlKey: true, shiftKey: true });
    expect(editor.state.activeId).toBe(editor.state.tabs[1].id);
    press("/", { ctrlKey: true });
    expect(editor.active?.mode).toBe("source");
    press("D", { ctrlKey: true, shiftKey: true });
    expect(editor.state.theme).toBe("light");
    expect(document.documentElement.getAttribute("data-theme-preference")).toBe("light");
    press("w", { ctrlKey: true });
    expect(editor.state.tabs).toHaveLength(1);
    press("d", { ctrlKey: true });
    expect(editor.state.theme).toBe("light");
  });

  test("closing a dirty tab asks with focus on Keep editing; Escape and Keep editing keep it, Discard closes it", async () => {
    await mountApp();
    const id = editor.state.tabs[0].id;
    act(() => editor.updateMarkdown(id, "# Trip notes"));
    press("w", { ctrlKey: true });
    const dialog = screen.getByTestId("confirm-dialog");
    expect(dialog.getAttribute("aria-labelledby")).toBe("confirm-discard-title");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Discard unsaved changes?");
    expect(dialog.textContent).toContain("Trip notes has changes that are not saved.");
    expect(document.activeElement?.textContent).toBe("Keep editing");

    press("s", { ctrlKey: true });
    press("n", { ctrlKey: true });
    expect(editor.state.tabs).toHaveLength(1);
    press("Escape");
    expect(screen.queryByTestId("confirm-dialog")).toBeNull();
    expect(editor.state.tabs).toHaveLength(1);

    act(() => editor.closeTab(id));
    fireEvent.click(screen.getByText("Keep editing"));
    expect(editor.state.tabs).toHaveLength(1);

    act(() => editor.closeTab(id));
    fireEvent.click(screen.getByTestId("confirm-discard"));
    expect(editor.state.tabs).toHaveLength(0);
    expect(screen.getByTestId("welcome")).toBeTruthy();
    expect(document.title).toBe("Penrill");
  });

  test("middle-clicking a dirty tab asks instead of closing", async () => {
    await mountApp();
    act(() => editor.updateMarkdown(editor.state.tabs[0].id, "text"));
    fireEvent(screen.getByRole("tab"), new MouseEvent("auxclick", { bubbles: true, button: 1 }));
    expect(screen.getByTestId("confirm-dialog")).toBeTruthy();
  });
});

describe("desktop close guard and saving", () => {
  test("with unsaved tabs a close request asks, writes the session, and accepting destroys the window", async () => {
    const shell = standInShell();
    await mountApp();
    act(() => editor.newTab());
    for (const tab of editor.state.tabs) act(() => editor.updateMarkdown(tab.id, `text of ${tab.id}`));

    await shell.fire("penrill://close-requested");
    expect(shell.commands()).not.toContain("plugin:window|destroy");
    expect(storedSession()?.tabs).toHaveLength(2);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Quit without saving?");
    expect(screen.getByTestId("confirm-dialog").textContent).toContain("2 documents have changes that are not saved.");

    fireEvent.click(screen.getByTestId("confirm-discard"));
    await flush();
    expect(shell.commands().filter((command) => command === "plugin:window|destroy")).toHaveLength(1);

    // Once accepted, later requests are never questioned again.
    await shell.fire("penrill://close-requested");
    expect(screen.queryByTestId("confirm-dialog")).toBeNull();
    expect(shell.commands().filter((command) => command === "plugin:window|destroy")).toHaveLength(2);
  });

  test("a save writes the captured text; typing during the save keeps the tab dirty", async () => {
    const shell = standInShell({ "/notes/plan.md": "plan" });
    seedSession([storedTab({ path: "/notes/plan.md", markdown: "plan", savedMarkdown: "plan" })]);
    await mountApp();
    const id = editor.state.tabs[0].id;
    act(() => editor.updateMarkdown(id, "plan v2"));
    let saving!: Promise<void>;
    act(() => {
      saving = editor.save();
    });
    act(() => editor.updateMarkdown(id, "plan v3"));
    await act(async () => saving);
    expect(shell.disk.get("/notes/plan.md")).toBe("plan v2");
    expect(editor.state.tabs[0]).toMatchObject({ markdown: "plan v3", savedMarkdown: "plan v2" });
    expect(editor.state.toast).toBe("Saved");
  });

  test("the window title goes to the shell once per new title, newest request only", async () => {
    const shell = standInShell();
    await mountApp();
    const id = editor.state.tabs[0].id;
    act(() => editor.updateMarkdown(id, "# Draft"));
    act(() => editor.updateMarkdown(id, "# Draft\nmore"));
    await flush();
    act(() => editor.updateMarkdown(id, "# Draft\nmore text"));
    await flush();
    const titles = shell.calls.filter(([command]) => command === "plugin:window|set_title").map(([, args]) => args.value);
    // "Penrill" alone is the title while restore still reads the shell's session file.
    expect(titles).toEqual(["Penrill", "Untitled \u2014 Penrill", "Draft \u2022 \u2014 Penrill"]);
  });

  test("listeners whose registration completes after unmount are removed at once", async () => {
    const shell = standInShell();
    const view = render(
      <EditorProvider>
        <Probe />
      </EditorProvider>,
    );
    view.unmount();
    await flush();
    const listened = shell.commands().filter((command) => command === "plugin:event|listen").length;
    const unlistened = shell.commands().filter((command) => command === "plugin:event|unlisten").length;
    expect(listened).toBe(5);
    expect(unlistened).toBe(5);
  });

  test("dropped files open once each and show the veil while dragging", async () => {
    const shell = standInShell({ "/d/a.md": "A", "/d/b.md": "B" });
    const { container } = await mountApp();
    const app = container.querySelector(".app")!;
    await shell.fire("penrill://drag-enter", { paths: ["/d/a.md"], position: { x: 0, y: 0 } });
    expect(app.getAttribute("data-dropping")).toBe("true");
    expect(screen.getByText("Drop a markdown file to open it")).toBeTruthy();
    await shell.fire("penrill://drag-drop", { paths: ["/d/a.md", "/d/b.md", "/d/c.pdf"], position: { x: 0, y: 0 } });
    expect(app.getAttribute("data-dropping")).toBe("false");
    expect(editor.state.tabs.map((tab) => tab.path)).toEqual([null, "/d/a.md", "/d/b.md"]);
    expect(editor.state.toast).toBe("Skipped 1 file that is not markdown.");
    await shell.fire("penrill://drag-drop", { paths: ["/d/a.md"], position: { x: 0, y: 0 } });
    expect(editor.state.tabs).toHaveLength(3);
    expect(editor.active?.path).toBe("/d/a.md");
  });
});

describe("browser drops", () => {
  test("dragging files shows the veil until the pointer leaves the window", async () => {
    const { container } = await mountApp();
    const app = container.querySelector(".app")!;
    const over = new Event("dragover", { cancelable: true }) as DragEvent;
    Object.defineProperty(over, "dataTransfer", { value: { types: ["Files"] } });
    act(() => void window.dispatchEvent(over));
    expect(over.defaultPrevented).toBe(true);
    expect(app.getAttribute("data-dropping")).toBe("true");
    const text = new Event("dragover", { cancelable: true }) as DragEvent;
    Object.defineProperty(text, "dataTransfer", { value: { types: ["text/plain"] } });
    act(() => void window.dispatchEvent(text));
    expect(text.defaultPrevented).toBe(false);
    act(() => void window.dispatchEvent(new Event("dragleave")));
    expect(app.getAttribute("data-dropping")).toBe("false");
  });
});

describe("browser leave guard", () => {
  test("beforeunload writes the session and asks only with unsaved tabs", async () => {
    await mountApp();
    const clean = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(clean);
    expect(clean.defaultPrevented).toBe(false);
    expect(storedSession()?.tabs).toHaveLength(1);
    act(() => editor.updateMarkdown(editor.state.tabs[0].id, "unsaved"));
    const dirty = new Event("beforeunload", { cancelable: true });
    window.dispatchEvent(dirty);
    expect(dirty.defaultPrevented).toBe(true);
    expect(storedSession()?.tabs[0].markdown).toBe("unsaved");
  });
});

describe("diagram source typed a moment before", () => {
  // An empty diagram draws without loading the diagram library.
  const fence = "```mermaid\n```\n";
  const edited = "```mermaid\ngraph LR\n```\n";

  // The formatted editor's code is large; load it once, outside the tests' own time.
  beforeAll(() => loadRichEditor(), 120000);

  /** Opens a diagram in the formatted view and types into its source; the 250 ms commit is still pending after. */
  async function typeIntoDiagram() {
    const shell = standInShell({ "/d/flow.md": fence, "/d/other.md": "Other\n" });
    seedSession([
      storedTab({ id: "flow", path: "/d/flow.md", markdown: fence, savedMarkdown: fence, mode: "rich" }),
      storedTab({ id: "other", path: "/d/other.md", markdown: "Other\n", savedMarkdown: "Other\n" }),
    ]);
    await mountApp();
    const source = await vi.waitFor(
      () => {
        const found = document.querySelector<HTMLTextAreaElement>(".mermaid-source");
        if (!found) throw new Error("the diagram is not shown yet");
        return found;
      },
      { timeout: 30000, interval: 50 },
    );
    await flush();
    source.focus();
    source.value = "graph LR";
    fireEvent.input(source);
    return shell;
  }

  test.each([
    ["a save writes it", (shell: ReturnType<typeof standInShell>) => {
      press("s", { ctrlKey: true });
      return () => expect(shell.disk.get("/d/flow.md")).toBe(edited);
    }],
    ["closing the tab asks first", () => {
      press("w", { ctrlKey: true });
      return () => expect(editor.state.confirm?.title).toBe("Discard unsaved changes?");
    }],
    ["switching to the source view keeps it", () => {
      press("/", { ctrlKey: true });
      return () => expect(editor.state.tabs[0].markdown).toBe(edited);
    }],
    ["switching tab keeps it", () => {
      press("Tab", { ctrlKey: true });
      return () => expect(editor.state.tabs[0].markdown).toBe(edited);
    }],
  ])("%s", async (_name, step) => {
    const shell = await typeIntoDiagram();
    const check = step(shell);
    await flush();
    check();
  }, 30000);
});
