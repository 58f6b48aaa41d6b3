/**
 * The desktop shell's window, dialog and opener calls. Loaded on first use
 * through `desktop.ts`, so a page in a plain browser never fetches it.
 */
import { currentWindowLabel, invokeCommand } from "./desktop";

/** A file-type filter of a file dialog: a name and extensions without dots. */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Options of the shell's open dialog. */
export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  recursive?: boolean;
  title?: string;
  filters?: DialogFilter[];
}

/** Options of the shell's save dialog. */
export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** What the open dialog answers: nothing when cancelled, else a path, paths, or entries carrying a path. */
export type OpenDialogResult = null | string | Array<string | { path: string }>;

/** Shows the shell's open dialog. */
export function showOpenDialog(options: OpenDialogOptions): Promise<OpenDialogResult> {
  return invokeCommand<OpenDialogResult>("plugin:dialog|open", { options });
}

/** Shows the shell's save dialog; resolves with the chosen path or null when cancelled. */
export function showSaveDialog(options: SaveDialogOptions): Promise<string | null> {
  return invokeCommand<string | null>("plugin:dialog|save", { options });
}

/** Opens an address in the system browser. */
export async function openExternalUrl(url: string): Promise<void> {
  await invokeCommand("plugin:opener|open_url", { url });
}

/** Sets the title of the page's window. */
export async function setWindowTitle(title: string): Promise<void> {
  await invokeCommand("plugin:window|set_title", { label: currentWindowLabel(), value: title });
}

/** Closes the page's window without a close request. */
export async function destroyWindow(): Promise<void> {
  await invokeCommand("plugin:window|destroy", { label: currentWindowLabel() });
}
