import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  type BrowserFileHandle,
  cachedImageDataUrl,
  checkText,
  chooseSaveRoute,
  dialogPath,
  downloadText,
  errorText,
  isUserCancel,
  maxTextLength,
  openDroppedItems,
  openPaths,
  pickDocuments,
  pickFilesWithInput,
  readFileText,
  readPickedFiles,
  registerWriteHandle,
  saveDocument,
  skippedFilesWarning,
  writeThroughHandle,
  type SaveRequest,
} from "./document-io";

// A stand-in for the desktop shell's bridge: files on a fake disk, queued dialog answers,
// and a log of every call. Native failures reject with a plain string, as the shell does.
interface FakeShell {
  files: Map<string, string>;
  images: Map<string, string>;
  dialogAnswers: unknown[];
  refuseWrite: string | null;
  calls: Array<{ command: string; args: Record<string, unknown> }>;
}

function installDesktop(): FakeShell {
  const shell: FakeShell = { files: new Map(), images: new Map(), dialogAnswers: [], refuseWrite: null, calls: [] };
  const invoke = async (command: string, args: Record<string, unknown> = {}) => {
    shell.calls.push({ command, args });
    switch (command) {
      case "read_text_file": {
        const text = shell.files.get(args.path as string);
        if (text === undefined) throw "No such file or directory (os error 2)";
        return text;
      }
      case "write_text_file":
        if (shell.refuseWrite) throw shell.refuseWrite;
        shell.files.set(args.path as string, args.contents as string);
        return null;
      case "read_image_data_url": {
        const url = shell.images.get(args.path as string);
        if (url === undefined) throw "No such file or directory (os error 2)";
        return url;
      }
      case "plugin:dialog|open":
      case "plugin:dialog|save":
        return shell.dialogAnswers.shift() ?? null;
      default:
        throw `unknown command ${command}`;
    }
  };
  Object.assign(globalThis, {
    __PENRILL_DESKTOP__: true,
    __PENRILL_INTERNALS__: { invoke, metadata: { currentWindow: { label: "main" } } },
  });
  return shell;
}

function commandsOf(shell: FakeShell): string[] {
  return shell.calls.map((call) => call.command);
}

// A stand-in browser file handle whose writes land in `written` only when the stream closes.
function fakeHandle(name: string, text: string, options: { writable?: boolean; kind?: string } = {}) {
  const state = { name, text, written: [] as string[] };
  const handle: BrowserFileHandle = {
    kind: options.kind ?? "file",
    name,
    getFile: async () => new File([state.text], name),
  };
  if (options.writable !== false) {
    handle.createWritable = async () => {
      let pending = "";
      return {
        write: async (data: string) => {
          pending += data;
        },
        close: async () => {
          state.written.push(pending);
          state.text = pending;
        },
      };
    };
  }
  return { handle, state };
}

function installPickers(open: () => Promise<BrowserFileHandle[]>, save: () => Promise<BrowserFileHandle>) {
  const showOpenFilePicker = vi.fn(open);
  const showSaveFilePicker = vi.fn(save);
  Object.assign(globalThis, { showOpenFilePicker, showSaveFilePicker });
  return { showOpenFilePicker, showSaveFilePicker };
}

function abortError(): DOMException {
  return new DOMException("The user aborted a request.", "AbortError");
}

function request(partial: Partial<SaveRequest>): SaveRequest {
  return { forceNew: false, token: null, path: null, markdown: "# Text\n", suggestedName: "text.md", ...partial };
}

afterEach(() => {
  const globals = globalThis as Record<string, unknown>;
  for (const key of ["__PENRILL_DESKTOP__", "__PENRILL_INTERNALS__", "showOpenFilePicker", "showSaveFilePicker"]) {
    delete globals[key];
  }
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("failure texts", () => {
  it.each([
    ["a command's sentence", "That file is outside the open folder.", "That file is outside the open folder."],
    ["a padded system text", "  Permission denied (os error 13) ", "  Permission denied (os error 13) "],
    ["blank text", "   ", "Something went wrong."],
    ["empty text", "", "Something went wrong."],
    ["an Error", new Error("That file does not look like text."), "That file does not look like text."],
    ["a DOMException", new DOMException("Quota exceeded", "QuotaExceededError"), "Quota exceeded"],
    ["an object with a message", { message: "plain object message" }, "plain object message"],
    ["an Error without message", new Error(""), "Something went wrong."],
    ["a non-text message", { message: 42 }, "Something went wrong."],
    ["null", null, "Something went wrong."],
    ["undefined", undefined, "Something went wrong."],
    ["a number", 17, "Something went wrong."],
  ])("errorText of %s", (_label, failure, expected) => {
    expect(errorText(failure)).toBe(expected);
  });

  it.each([
    ["an AbortError DOMException", abortError(), true],
    ["any object named AbortError", { name: "AbortError" }, true],
    ["another DOMException", new DOMException("nope", "NotAllowedError"), false],
    ["an Error whose message is AbortError", new Error("AbortError"), false],
    ["the text AbortError", "AbortError", false],
    ["null", null, false],
  ])("isUserCancel of %s is %s", (_label, failure, expected) => {
    expect(isUserCancel(failure)).toBe(expected);
  });

  it("refuses NUL before length, and allows exactly the limit", () => {
    expect(() => checkText("a\0b")).toThrow("That file does not look like text.");
    expect(() => checkText("\0" + "x".repeat(maxTextLength))).toThrow("That file does not look like text.");
    expect(() => checkText("x".repeat(maxTextLength + 1))).toThrow("That file is larger than 8 MB.");
    expect(() => checkText("x".repeat(maxTextLength))).not.toThrow();
  });

  it.each([
    [[], null],
    [["a.pdf"], "Skipped 1 file that is not markdown."],
    [["a.pdf", "b.png"], "Skipped 2 files that are not markdown."],
  ])("skippedFilesWarning(%j) is %j", (names, expected) => {
    expect(skippedFilesWarning(names)).toBe(expected);
  });

  it.each([
    ["/a.md", "/a.md"],
    ["", null],
    [{ path: "/b.md" }, "/b.md"],
    [{ path: "" }, null],
    [{ name: "x" }, null],
    [null, null],
  ])("dialogPath(%o) is %j", (entry, expected) => {
    expect(dialogPath(entry)).toBe(expected);
  });
});

describe("chooseSaveRoute", () => {
  it.each([
    // forceNew, token, hasHandle, desktop, path, route
    [false, "t", true, false, "notes.md", "handle"],
    [false, "t", true, true, "/a/notes.md", "handle"],
    [true, "t", true, false, "notes.md", "save-as"],
    [false, "t", false, false, "notes.md", "save-as"],
    [false, null, true, false, "notes.md", "save-as"],
    [false, null, false, true, "/a/notes.md", "path"],
    [false, null, false, true, "C:\\a\\notes.md", "path"],
    [false, "t", false, true, "/a/notes.md", "path"],
    [true, null, false, true, "/a/notes.md", "save-as"],
    [false, null, false, false, "/a/notes.md", "save-as"],
    [false, null, false, true, "corvel:guide", "save-as"],
    [false, null, false, true, null, "save-as"],
    [false, null, false, true, "notes.md", "save-as"],
  ] as const)("forceNew %s, token %s, handle %s, desktop %s, path %s: %s", (forceNew, token, hasHandle, desktop, path, kind) => {
    expect(chooseSaveRoute(forceNew, token, hasHandle, desktop, path)).toEqual({ kind });
  });
});

describe("desktop open routes", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installDesktop();
  });

  it("opens the readable files, skips other names, and counts the skips", async () => {
    shell.files.set("/n/a.md", "A");
    shell.files.set("/n/b.TXT", "B");
    const result = await openPaths(["/n/a.md", "/n/scan.pdf", "/n/b.TXT"]);
    expect(result).toEqual({
      docs: [
        { path: "/n/a.md", token: null, markdown: "A" },
        { path: "/n/b.TXT", token: null, markdown: "B" },
      ],
      warning: "Skipped 1 file that is not markdown.",
    });
    expect(commandsOf(shell)).toEqual(["read_text_file", "read_text_file"]);
  });

  it("fails with the first failure line when nothing could be read", async () => {
    await expect(openPaths(["/n/gone.md", "/n/lost.md", "/n/x.pdf"])).rejects.toThrow(
      "gone.md: No such file or directory (os error 2)",
    );
  });

  it("shows a read failure, not the skip count, when some files opened", async () => {
    shell.files.set("/n/ok.md", "fine");
    shell.files.set("/n/bin.md", "a\0b");
    const result = await openPaths(["/n/x.pdf", "/n/bin.md", "/n/ok.md"]);
    expect(result.docs.map((doc) => doc.path)).toEqual(["/n/ok.md"]);
    expect(result.warning).toBe("bin.md: That file does not look like text.");
  });

  it("opens nothing and warns nothing when every name is skipped or the list is empty", async () => {
    expect(await openPaths(["/n/a.pdf", "/n/b.png"])).toEqual({
      docs: [],
      warning: "Skipped 2 files that are not markdown.",
    });
    expect(await openPaths([])).toEqual({ docs: [], warning: null });
  });

  it("asks the open dialog for Markdown files and reads its answer entries", async () => {
    shell.files.set("/n/a.md", "A");
    shell.files.set("/n/b.md", "B");
    shell.dialogAnswers.push([{ path: "/n/a.md" }, "", { path: "" }, "/n/b.md"]);
    const result = await pickDocuments();
    expect(result.docs.map((doc) => doc.path)).toEqual(["/n/a.md", "/n/b.md"]);
    expect(shell.calls[0]).toEqual({
      command: "plugin:dialog|open",
      args: { options: { multiple: true, filters: [{ name: "Markdown", extensions: ["md", "markdown", "txt", "mdx"] }] } },
    });
  });

  it("takes a single-path answer and answers a cancelled dialog with an empty result", async () => {
    shell.files.set("/n/a.md", "A");
    shell.dialogAnswers.push("/n/a.md");
    expect((await pickDocuments()).docs).toEqual([{ path: "/n/a.md", token: null, markdown: "A" }]);
    shell.dialogAnswers.push(null);
    expect(await pickDocuments()).toEqual({ docs: [], warning: null });
  });
});

describe("desktop save routes", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installDesktop();
  });

  it("saves an opened file in place without a dialog", async () => {
    expect(await saveDocument(request({ path: "/n/a.md", markdown: "new" }))).toEqual({ path: "/n/a.md", token: null });
    expect(shell.files.get("/n/a.md")).toBe("new");
    expect(commandsOf(shell)).toEqual(["write_text_file"]);
  });

  it.each([
    ["the guide", request({ path: "corvel:guide" })],
    ["a never-saved tab", request({ path: null })],
    ["Save As", request({ path: "/n/a.md", forceNew: true })],
  ])("asks for a location for %s", async (_label, saveRequest) => {
    shell.dialogAnswers.push("/n/chosen.md");
    expect(await saveDocument(saveRequest)).toEqual({ path: "/n/chosen.md", token: null });
    expect(shell.calls[0]).toEqual({
      command: "plugin:dialog|save",
      args: {
        options: { defaultPath: "text.md", filters: [{ name: "Markdown", extensions: ["md", "markdown", "txt", "mdx"] }] },
      },
    });
    expect(shell.files.get("/n/chosen.md")).toBe("# Text\n");
  });

  it("answers a cancelled save dialog with null and writes nothing", async () => {
    expect(await saveDocument(request({ path: null }))).toBeNull();
    expect(commandsOf(shell)).toEqual(["plugin:dialog|save"]);
  });

  it("passes the command's own refusal on, so the user sees that sentence", async () => {
    shell.refuseWrite = "Choose a file name ending in .md, .markdown, .mdx or .txt.";
    shell.dialogAnswers.push("/n/chosen.pdf");
    const failure = await saveDocument(request({ path: null })).catch((error: unknown) => error);
    expect(errorText(failure)).toBe("Choose a file name ending in .md, .markdown, .mdx or .txt.");
  });
});

describe("image cache", () => {
  it("shares one native read per path and tries again after a failure", async () => {
    const shell = installDesktop();
    const reads = () => shell.calls.filter((call) => call.command === "read_image_data_url").length;
    shell.images.set("/img/cached.png", "data:image/png;base64,AAAA");
    const [first, second] = await Promise.all([
      cachedImageDataUrl("/img/cached.png"),
      cachedImageDataUrl("/img/cached.png"),
    ]);
    expect([first, second]).toEqual(["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"]);
    expect(await cachedImageDataUrl("/img/cached.png")).toBe("data:image/png;base64,AAAA");
    expect(reads()).toBe(1);

    await expect(cachedImageDataUrl("/img/late.png")).rejects.toBe("No such file or directory (os error 2)");
    shell.images.set("/img/late.png", "data:image/png;base64,BBBB");
    expect(await cachedImageDataUrl("/img/late.png")).toBe("data:image/png;base64,BBBB");
    expect(reads()).toBe(3);
  });
});

describe("browser routes with file pickers", () => {
  it("opens picked files with write handles and saves back through them", async () => {
    const first = fakeHandle("a.md", "A");
    const second = fakeHandle("notes.txt", "B");
    installPickers(async () => [first.handle, second.handle], async () => {
      throw abortError();
    });
    const result = await pickDocuments();
    expect(result.warning).toBeNull();
    expect(result.docs.map((doc) => [doc.path, doc.markdown])).toEqual([
      ["a.md", "A"],
      ["notes.txt", "B"],
    ]);
    const token = result.docs[0].token!;
    expect(token).toMatch(/^[0-9a-f-]{36}$/);
    expect(result.docs[1].token).not.toBe(token);

    expect(await saveDocument(request({ token, path: "a.md", markdown: "edited" }))).toEqual({ path: "a.md", token });
    expect(first.state.written).toEqual(["edited"]);
  });

  it("hands the picker's options over and fails the whole open on a file that is not text", async () => {
    const pickers = installPickers(
      async () => [fakeHandle("a.md", "A").handle, fakeHandle("b.md", "\0").handle],
      async () => fakeHandle("x.md", "").handle,
    );
    await expect(pickDocuments()).rejects.toThrow("That file does not look like text.");
    expect(pickers.showOpenFilePicker).toHaveBeenCalledWith({
      multiple: true,
      types: [{ description: "Markdown", accept: { "text/markdown": [".md", ".markdown", ".mdx"], "text/plain": [".txt"] } }],
    });
  });

  it("passes a cancelled picker on as an AbortError", async () => {
    installPickers(
      async () => {
        throw abortError();
      },
      async () => {
        throw abortError();
      },
    );
    expect(isUserCancel(await pickDocuments().catch((error: unknown) => error))).toBe(true);
    expect(isUserCancel(await saveDocument(request({})).catch((error: unknown) => error))).toBe(true);
  });

  it("saves under a new name through the save picker and keeps the new handle", async () => {
    const target = fakeHandle("picked.md", "");
    const pickers = installPickers(async () => [], async () => target.handle);
    const saved = await saveDocument(request({ path: "old.md", token: "gone-after-reload", markdown: "body" }));
    expect(saved?.path).toBe("picked.md");
    expect(target.state.written).toEqual(["body"]);
    expect(pickers.showSaveFilePicker).toHaveBeenCalledWith({
      suggestedName: "text.md",
      types: [{ description: "Markdown", accept: { "text/markdown": [".md", ".markdown"], "text/plain": [".txt"] } }],
    });
    await saveDocument(request({ path: saved!.path, token: saved!.token, markdown: "again" }));
    expect(target.state.written).toEqual(["body", "again"]);
    expect(pickers.showSaveFilePicker).toHaveBeenCalledTimes(1);
  });
});

describe("writeThroughHandle", () => {
  it("refuses an unknown token and a handle that cannot write", async () => {
    await expect(writeThroughHandle("never-registered", "x")).rejects.toThrow(
      "That file is no longer open for writing. Use Save as.",
    );
    const token = registerWriteHandle(fakeHandle("ro.md", "", { writable: false }).handle);
    await expect(writeThroughHandle(token, "x")).rejects.toThrow("That file is no longer open for writing. Use Save as.");
  });

  it("changes nothing when the write fails", async () => {
    const abort = vi.fn(async () => undefined);
    const close = vi.fn(async () => undefined);
    const handle: BrowserFileHandle = {
      name: "w.md",
      getFile: async () => new File([""], "w.md"),
      createWritable: async () => ({
        write: async () => {
          throw new DOMException("disk full", "QuotaExceededError");
        },
        close,
        abort,
      }),
    };
    await expect(writeThroughHandle(registerWriteHandle(handle), "x")).rejects.toThrow("disk full");
    expect(abort).toHaveBeenCalledTimes(1);
    expect(close).not.toHaveBeenCalled();
  });
});

// Makes a detached input's chosen files visible, as a browser does after a choice.
function chooseFiles(input: HTMLInputElement, files: File[]): void {
  Object.defineProperty(input, "files", { configurable: true, value: files });
  input.dispatchEvent(new Event("change"));
}

describe("browser routes without pickers", () => {
  it("opens chosen files from the file input, skipping names that are not openable", async () => {
    let opened: HTMLInputElement | null = null;
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      opened = this;
      chooseFiles(this, [new File(["A"], "a.md"), new File(["%PDF"], "b.pdf")]);
    });
    const result = await pickDocuments();
    expect(result).toEqual({
      docs: [{ path: "a.md", token: null, markdown: "A" }],
      warning: "Skipped 1 file that is not markdown.",
    });
    expect(opened!.multiple).toBe(true);
    expect(opened!.accept).toBe(".md,.markdown,.txt,.mdx,text/markdown,text/plain");
    expect(opened!.isConnected).toBe(false);
  });

  it("settles with nothing 400 ms after focus returns without a choice", async () => {
    vi.useFakeTimers();
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(() => {
      window.dispatchEvent(new Event("focus"));
    });
    let files: File[] | null = null;
    void pickFilesWithInput().then((picked) => {
      files = picked;
    });
    await vi.advanceTimersByTimeAsync(399);
    expect(files).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(files).toEqual([]);
  });

  it("settles once: a choice after focus returns wins, and the grace timer changes nothing", async () => {
    vi.useFakeTimers();
    let input: HTMLInputElement | null = null;
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      input = this;
      window.dispatchEvent(new Event("focus"));
    });
    const picked = pickFilesWithInput();
    chooseFiles(input!, [new File(["x"], "x.md")]);
    await vi.advanceTimersByTimeAsync(500);
    expect((await picked).map((file) => file.name)).toEqual(["x.md"]);
  });

  it("refuses a picked file that is too large or not text", async () => {
    await expect(readPickedFiles([new File(["ok"], "a.md"), new File(["a\0"], "b.md")])).rejects.toThrow(
      "That file does not look like text.",
    );
  });

  it("downloads on every save, under the suggested name", async () => {
    const blobs: Blob[] = [];
    const createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return `blob:penrill/${blobs.length}`;
    });
    const revokeObjectURL = vi.fn();
    Object.assign(URL, { createObjectURL, revokeObjectURL });
    const clicks: Array<{ href: string; download: string; revokedBefore: number }> = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download, revokedBefore: revokeObjectURL.mock.calls.length });
    });

    expect(await saveDocument(request({ path: null, markdown: "one" }))).toEqual({ path: "text.md", token: null });
    expect(await saveDocument(request({ path: "text.md", markdown: "two" }))).toEqual({ path: "text.md", token: null });

    expect(clicks.map((click) => [click.href, click.download])).toEqual([
      ["blob:penrill/1", "text.md"],
      ["blob:penrill/2", "text.md"],
    ]);
    expect(clicks.map((click) => click.revokedBefore)).toEqual([0, 1]);
    expect(revokeObjectURL.mock.calls).toEqual([["blob:penrill/1"], ["blob:penrill/2"]]);
    expect(blobs[0].type).toBe("text/markdown;charset=utf-8");
    expect(await blobs[1].text()).toBe("two");
  });

  it("downloadText leaves no link in the document", () => {
    Object.assign(URL, { createObjectURL: vi.fn(() => "blob:x"), revokeObjectURL: vi.fn() });
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => undefined);
    downloadText("a.md", "text");
    expect(document.querySelectorAll("a").length).toBe(0);
  });
});

// A drop's item, readable only while the drop event runs (`live.value`), as in browsers.
function dropItem(
  live: { value: boolean },
  file: File | null,
  handle?: BrowserFileHandle | null,
  kind = "file",
): Record<string, unknown> {
  const item: Record<string, unknown> = { kind, getAsFile: () => (live.value ? file : null) };
  if (handle !== undefined) item.getAsFileSystemHandle = async () => (live.value ? handle : null);
  return item;
}

describe("openDroppedItems", () => {
  it("reads every dropped file, with tokens only for writable handles", async () => {
    const live = { value: true };
    const writable = fakeHandle("w.md", "W");
    const readOnly = fakeHandle("r.markdown", "R", { writable: false });
    const items = [
      dropItem(live, null, writable.handle),
      dropItem(live, null, null, "string"),
      dropItem(live, new File(["P"], "plain.txt")),
      dropItem(live, null, readOnly.handle),
      dropItem(live, new File(["X"], "photo.png"), fakeHandle("photo.png", "X").handle),
      dropItem(live, new File([""], "folder"), fakeHandle("folder", "", { kind: "directory" }).handle),
      dropItem(live, new File(["N"], "nohandle.md"), null),
      dropItem(live, null),
    ];
    const pending = openDroppedItems({ items } as unknown as DataTransfer);
    // The browser empties the transfer as soon as the drop event returns.
    live.value = false;
    const result = await pending;
    expect(result.docs.map((doc) => [doc.path, doc.markdown, doc.token === null])).toEqual([
      ["w.md", "W", false],
      ["plain.txt", "P", true],
      ["r.markdown", "R", true],
      ["nohandle.md", "N", true],
    ]);
    expect(result.warning).toBe("Skipped 2 files that are not markdown.");

    await saveDocument(request({ path: "w.md", token: result.docs[0].token, markdown: "saved" }));
    expect(writable.state.written).toEqual(["saved"]);
  });

  it("fails the whole drop on a file that is not text", async () => {
    const live = { value: true };
    const items = [dropItem(live, new File(["ok"], "a.md")), dropItem(live, new File(["\0"], "b.md"))];
    await expect(openDroppedItems({ items } as unknown as DataTransfer)).rejects.toThrow(
      "That file does not look like text.",
    );
  });
});

describe("readFileText", () => {
  it("keeps a byte-order mark and CR LF breaks as they are stored", async () => {
    const bytes = new Uint8Array([0xef, 0xbb, 0xbf, 0x61, 0x0d, 0x0a, 0x62]);
    expect(await readFileText(new File([bytes], "a.md"))).toBe("\uFEFFa\r\nb");
  });
});
