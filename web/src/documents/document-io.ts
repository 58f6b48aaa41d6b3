/**
 * Document input and output: the open routes (dialog, drops, browser pickers
 * and file input), the save routes (in place, under a new name, or as a
 * download), the page-side text and image commands, and the one rule that
 * turns any failure into the text the user sees. Each route picks its desktop
 * or browser branch on every call; none of them shows anything itself.
 */
import { invokeCommand, isDesktopShell, loadShellServices } from "../platform/desktop";
import { baseName, isAbsolutePath, isOpenableName } from "./paths";

export { isDirty } from "../shell/store";

/** A document handed to the store. */
export interface OpenedDocument {
  path: string | null;
  token: string | null;
  markdown: string;
}

/** The documents of one open, in the order read, and a warning for the status bar. */
export interface OpenResult {
  docs: OpenedDocument[];
  warning: string | null;
}

/** What the store asks the save route to write. */
export interface SaveRequest {
  forceNew: boolean;
  token: string | null;
  path: string | null;
  markdown: string;
  suggestedName: string;
}

/** Where a document was saved. */
export interface SavedLocation {
  path: string | null;
  token: string | null;
}

/** How a save reaches its file. */
export interface SaveRoute {
  kind: "handle" | "path" | "save-as";
}

/** The page's text limit in UTF-16 code units; the native side applies the same limit in bytes. */
export const maxTextLength = 8388608;

/** Shown for a text that holds a NUL character. */
export const notTextMessage = "That file does not look like text.";
/** Shown for a text above the limit. */
export const tooLargeMessage = "That file is larger than 8 MB.";
/** Shown when a browser write handle is gone or cannot write. */
export const handleLostMessage = "That file is no longer open for writing. Use Save as.";
/** Shown for a failure that carries no text. */
export const fallbackErrorMessage = "Something went wrong.";

const dialogExtensions = ["md", "markdown", "txt", "mdx"];
const inputAccept = ".md,.markdown,.txt,.mdx,text/markdown,text/plain";

// The File System Access API is missing from the DOM typings; these are the parts used here.
interface WritableFileStream {
  write(data: string): Promise<void>;
  close(): Promise<void>;
  abort?(): Promise<void>;
}

/** A browser file handle as far as these routes use it. */
export interface BrowserFileHandle {
  kind?: string;
  name: string;
  getFile(): Promise<File>;
  createWritable?(): Promise<WritableFileStream>;
}

interface PickerType {
  description: string;
  accept: Record<string, string[]>;
}

interface PickerWindow {
  showOpenFilePicker?(options: { multiple: boolean; types: PickerType[] }): Promise<BrowserFileHandle[]>;
  showSaveFilePicker?(options: { suggestedName: string; types: PickerType[] }): Promise<BrowserFileHandle>;
}

interface HandleItem {
  kind: string;
  getAsFile(): File | null;
  getAsFileSystemHandle?(): Promise<BrowserFileHandle | null>;
}

function pickerWindow(): PickerWindow {
  return globalThis as unknown as PickerWindow;
}

/** The text to show for any failure value. */
export function errorText(failure: unknown): string {
  if (typeof failure === "string" && /\S/.test(failure)) return failure;
  if (typeof failure === "object" && failure !== null) {
    const message = (failure as { message?: unknown }).message;
    if (typeof message === "string" && message.length > 0) return message;
  }
  return fallbackErrorMessage;
}

/** True for a native failure that says the file or one of its folders does not exist. */
export function isMissingFileError(failure: unknown): boolean {
  return /\(os error (2|20)\)$/.test(errorText(failure));
}

/** True for a cancelled browser picker, which callers answer with silence. */
export function isUserCancel(failure: unknown): boolean {
  return typeof failure === "object" && failure !== null && (failure as { name?: unknown }).name === "AbortError";
}

/** Throws when a text read in the page holds a NUL character or exceeds the size limit. */
export function checkText(text: string): void {
  if (text.includes("\0")) throw new Error(notTextMessage);
  if (text.length > maxTextLength) throw new Error(tooLargeMessage);
}

/**
 * The text of a browser file exactly as stored: a leading byte-order mark stays
 * as U+FEFF, so a save writes it back.
 */
export async function readFileText(file: Blob): Promise<string> {
  return new TextDecoder("utf-8", { ignoreBOM: true }).decode(await file.arrayBuffer());
}

/** Reads a native text file and checks that it is text within the limit. */
export async function readTextFile(path: string): Promise<string> {
  const text = await invokeCommand<string>("read_text_file", { path });
  checkText(text);
  return text;
}

/** Writes a whole native text file. */
export async function writeTextFile(path: string, contents: string): Promise<void> {
  await invokeCommand("write_text_file", { path, contents });
}

/** Reads a native image file as a data URL. */
export function readImageDataUrl(path: string): Promise<string> {
  return invokeCommand<string>("read_image_data_url", { path });
}

const imageCache = new Map<string, Promise<string>>();

/** Reads an image at most once per path for the page's life; a failed read is tried again next time. */
export function cachedImageDataUrl(path: string): Promise<string> {
  const cached = imageCache.get(path);
  if (cached) return cached;
  const pending: Promise<string> = readImageDataUrl(path).catch((failure: unknown) => {
    if (imageCache.get(path) === pending) imageCache.delete(path);
    throw failure;
  });
  imageCache.set(path, pending);
  return pending;
}

const writeHandles = new Map<string, BrowserFileHandle>();

/** Keeps a browser file handle for later saves and returns its new token. */
export function registerWriteHandle(handle: BrowserFileHandle): string {
  const token = crypto.randomUUID();
  writeHandles.set(token, handle);
  return token;
}

/** The write handle registered under the token, or null. */
export function writeHandleOf(token: string | null): BrowserFileHandle | null {
  return token === null ? null : (writeHandles.get(token) ?? null);
}

/** True when a write handle is registered under the token. */
export function hasWriteHandle(token: string | null): boolean {
  return token !== null && writeHandles.has(token);
}

/** Writes the whole text through the handle registered under the token. */
export async function writeThroughHandle(token: string, text: string): Promise<void> {
  const handle = writeHandles.get(token);
  if (!handle || typeof handle.createWritable !== "function") throw new Error(handleLostMessage);
  const stream = await handle.createWritable();
  try {
    await stream.write(text);
  } catch (failure) {
    // Drop the pending copy so the file stays as it was and is not left locked.
    await stream.abort?.().catch(() => undefined);
    throw failure;
  }
  await stream.close();
}

/** True when the browser offers both the open and the save file pickers. */
export function hasFileSystemAccess(): boolean {
  const picker = pickerWindow();
  return typeof picker.showOpenFilePicker === "function" && typeof picker.showSaveFilePicker === "function";
}

/** The path of one entry of a dialog answer: a non-empty text or a non-empty `path` field. */
export function dialogPath(entry: unknown): string | null {
  if (typeof entry === "string") return entry === "" ? null : entry;
  if (typeof entry === "object" && entry !== null) {
    const path = (entry as { path?: unknown }).path;
    if (typeof path === "string" && path !== "") return path;
  }
  return null;
}

/** The warning for names skipped because they are not openable, or null. */
export function skippedFilesWarning(names: readonly string[]): string | null {
  if (names.length === 0) return null;
  return names.length === 1
    ? `Skipped ${names.length} file that is not markdown.`
    : `Skipped ${names.length} files that are not markdown.`;
}

/** Reads native paths one after another; per-file failures become the warning unless nothing was read. */
export async function openPaths(paths: readonly string[]): Promise<OpenResult> {
  const docs: OpenedDocument[] = [];
  const skipped: string[] = [];
  const failures: string[] = [];
  for (const path of paths) {
    if (!isOpenableName(path)) {
      skipped.push(baseName(path));
      continue;
    }
    try {
      docs.push({ path, token: null, markdown: await readTextFile(path) });
    } catch (failure) {
      failures.push(`${baseName(path)}: ${errorText(failure)}`);
    }
  }
  if (docs.length === 0 && failures.length > 0) throw new Error(failures[0]);
  return { docs, warning: failures.length > 0 ? failures[0] : skippedFilesWarning(skipped) };
}

/** Lets the user choose documents to open and reads them (the store's `open`). */
export async function pickDocuments(): Promise<OpenResult> {
  if (isDesktopShell()) {
    const { showOpenDialog } = await loadShellServices();
    const answer = await showOpenDialog({
      multiple: true,
      filters: [{ name: "Markdown", extensions: dialogExtensions }],
    });
    if (answer === null || answer === undefined) return { docs: [], warning: null };
    const entries: unknown[] = Array.isArray(answer) ? answer : [answer];
    const paths = entries.map(dialogPath).filter((path): path is string => path !== null);
    return openPaths(paths);
  }
  const picker = pickerWindow();
  if (hasFileSystemAccess() && picker.showOpenFilePicker) {
    const handles = await picker.showOpenFilePicker({
      multiple: true,
      types: [
        {
          description: "Markdown",
          accept: { "text/markdown": [".md", ".markdown", ".mdx"], "text/plain": [".txt"] },
        },
      ],
    });
    const docs: OpenedDocument[] = [];
    for (const handle of handles) {
      const file = await handle.getFile();
      const markdown = await readFileText(file);
      checkText(markdown);
      docs.push({ path: file.name, token: registerWriteHandle(handle), markdown });
    }
    return { docs, warning: null };
  }
  return readPickedFiles(await pickFilesWithInput());
}

/** Reads one browser file into `docs`, or notes its name in `skipped` when it is not openable. */
async function collectPlainFile(file: File, docs: OpenedDocument[], skipped: string[]): Promise<void> {
  if (!isOpenableName(file.name)) {
    skipped.push(file.name);
    return;
  }
  const markdown = await readFileText(file);
  checkText(markdown);
  docs.push({ path: file.name, token: null, markdown });
}

/** Reads browser files in order, skipping names that are not openable. */
export async function readPickedFiles(files: Iterable<File> | ArrayLike<File>): Promise<OpenResult> {
  const docs: OpenedDocument[] = [];
  const skipped: string[] = [];
  for (const file of Array.from(files)) await collectPlainFile(file, docs, skipped);
  return { docs, warning: skippedFilesWarning(skipped) };
}

/** The delay after the window regains focus before a file chooser closed without a choice counts as empty. */
export const inputFocusGraceMs = 400;

/** Asks for files with a detached file input; an empty list when the chooser closes without a choice. */
export function pickFilesWithInput(): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = true;
    input.accept = inputAccept;
    let settled = false;
    const settle = () => {
      if (settled) return;
      settled = true;
      window.removeEventListener("focus", onFocus);
      resolve(Array.from(input.files ?? []));
    };
    // Browsers send no event when the chooser is dismissed; focus returning to the window is the only sign.
    const onFocus = () => {
      window.setTimeout(settle, inputFocusGraceMs);
    };
    input.addEventListener("change", settle, { once: true });
    window.addEventListener("focus", onFocus, { once: true });
    input.click();
  });
}

type DropEntry = { handle: Promise<BrowserFileHandle | null> | null; file: File | null };

/** Reads the files of a browser drop, with write handles where the browser gives them. */
export async function openDroppedItems(transfer: DataTransfer): Promise<OpenResult> {
  // The transfer's items are only readable during the drop event, so take every handle
  // request and plain file now, before the first await.
  const entries: DropEntry[] = [];
  for (const item of Array.from(transfer.items) as unknown as HandleItem[]) {
    if (item.kind !== "file") continue;
    let handle: Promise<BrowserFileHandle | null> | null = null;
    if (typeof item.getAsFileSystemHandle === "function") {
      try {
        handle = Promise.resolve(item.getAsFileSystemHandle()).catch(() => null);
      } catch {
        handle = null;
      }
    }
    entries.push({ handle, file: item.getAsFile() });
  }

  const docs: OpenedDocument[] = [];
  const skipped: string[] = [];
  for (const entry of entries) {
    const handle = entry.handle ? await entry.handle : null;
    if (handle && handle.kind !== "directory") {
      if (!isOpenableName(handle.name)) {
        skipped.push(handle.name);
        continue;
      }
      const file = await handle.getFile();
      const markdown = await readFileText(file);
      checkText(markdown);
      const token = typeof handle.createWritable === "function" ? registerWriteHandle(handle) : null;
      docs.push({ path: handle.name, token, markdown });
      continue;
    }
    if (entry.file) await collectPlainFile(entry.file, docs, skipped);
  }
  return { docs, warning: skippedFilesWarning(skipped) };
}

/** Chooses how a save reaches its file. */
export function chooseSaveRoute(
  forceNew: boolean,
  token: string | null,
  hasHandle: boolean,
  desktop: boolean,
  path: string | null,
): SaveRoute {
  if (!forceNew && token !== null && hasHandle) return { kind: "handle" };
  if (!forceNew && desktop && path !== null && isAbsolutePath(path)) return { kind: "path" };
  return { kind: "save-as" };
}

/** Saves a document by its route; resolves with the saved location, or null when the save dialog was cancelled. */
export async function saveDocument(request: SaveRequest): Promise<SavedLocation | null> {
  const desktop = isDesktopShell();
  const route = chooseSaveRoute(request.forceNew, request.token, hasWriteHandle(request.token), desktop, request.path);
  if (route.kind === "handle" && request.token !== null) {
    await writeThroughHandle(request.token, request.markdown);
    return { path: request.path, token: request.token };
  }
  if (route.kind === "path" && request.path !== null) {
    await writeTextFile(request.path, request.markdown);
    return { path: request.path, token: null };
  }
  if (desktop) {
    const { showSaveDialog } = await loadShellServices();
    const answer = await showSaveDialog({
      defaultPath: request.suggestedName,
      filters: [{ name: "Markdown", extensions: dialogExtensions }],
    });
    const path = dialogPath(answer);
    if (path === null) return null;
    await writeTextFile(path, request.markdown);
    return { path, token: null };
  }
  const picker = pickerWindow();
  if (hasFileSystemAccess() && picker.showSaveFilePicker) {
    const handle = await picker.showSaveFilePicker({
      suggestedName: request.suggestedName,
      types: [{ description: "Markdown", accept: { "text/markdown": [".md", ".markdown"], "text/plain": [".txt"] } }],
    });
    const token = registerWriteHandle(handle);
    await writeThroughHandle(token, request.markdown);
    return { path: handle.name, token };
  }
  downloadText(request.suggestedName, request.markdown);
  return { path: request.suggestedName, token: null };
}

/** Starts a download of the text under the name. */
export function downloadText(name: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/markdown;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
}
