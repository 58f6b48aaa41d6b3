/**
 * Everything the page knows about where it runs: the desktop shell's bridge and
 * the platform facts that decide shortcut modifiers. Views never touch the
 * bridge's globals directly; they call through here.
 */

/** Labels of the window and web view the page lives in, as the shell reports them. */
export interface ShellMetadata {
  currentWindow?: { label?: string };
  currentWebview?: { label?: string };
}

/** The call surface the desktop shell installs on the page's global object. */
export interface ShellInternals {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  metadata?: ShellMetadata;
  transformCallback?(callback: (data: unknown) => void, once?: boolean): number;
  unregisterCallback?(id: number): void;
}

interface ShellGlobals {
  __PENRILL_DESKTOP__?: unknown;
  __PENRILL_INTERNALS__?: ShellInternals;
}

function shellGlobals(): ShellGlobals {
  return globalThis as unknown as ShellGlobals;
}

/** True when the page runs inside the desktop shell; read afresh on every call. */
export function isDesktopShell(): boolean {
  return shellGlobals().__PENRILL_DESKTOP__ === true;
}

/** The shell's bridge object, or null in a plain browser. */
export function shellInternals(): ShellInternals | null {
  const internals = shellGlobals().__PENRILL_INTERNALS__;
  return internals && typeof internals.invoke === "function" ? internals : null;
}

/** Label of the window the page lives in ("main" when the shell names none). */
export function currentWindowLabel(): string {
  return shellInternals()?.metadata?.currentWindow?.label || "main";
}

/** Label of the page's web view (the window's label when the shell names none). */
export function currentWebviewLabel(): string {
  return shellInternals()?.metadata?.currentWebview?.label || currentWindowLabel();
}

/**
 * Calls a native command; resolves with its JSON answer and rejects with the
 * error value exactly as the native side gave it.
 */
export function invokeCommand<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const internals = shellInternals();
  if (!internals) {
    return Promise.reject(new Error("The desktop shell is not available."));
  }
  // A bridge that throws synchronously must still surface as a rejection.
  return Promise.resolve().then(() => internals.invoke(command, args) as Promise<T>);
}

/** The subset of a navigator that platform detection reads. */
export interface NavigatorLike {
  platform?: string;
  userAgent?: string;
}

/**
 * True for Apple platforms, whose primary modifier is Command: judged from the
 * navigator's platform text, or its user agent when the platform text is empty.
 */
export function detectMacPlatform(nav: NavigatorLike | undefined | null): boolean {
  if (!nav) return false;
  const source = nav.platform ? nav.platform : (nav.userAgent ?? "");
  return /mac|iphone|ipad/i.test(source);
}

/** Whether this page runs on an Apple platform; decided once at load. */
export const isMacPlatform: boolean = detectMacPlatform(typeof navigator === "undefined" ? null : navigator);

/**
 * True where the usual file system ignores letter case in names (Apple platforms and Windows),
 * so two spellings that differ only in case are one file; elsewhere, as on Linux, they are two.
 */
export function detectCaseInsensitivePaths(nav: NavigatorLike | undefined | null): boolean {
  if (!nav) return false;
  const source = nav.platform ? nav.platform : (nav.userAgent ?? "");
  return detectMacPlatform(nav) || /win/i.test(source);
}

/** Whether native paths on this platform ignore letter case; decided once at load. */
export const pathsIgnoreCase: boolean = detectCaseInsensitivePaths(typeof navigator === "undefined" ? null : navigator);

/** The modifier state of a keyboard event that the shortcut tests read. */
export interface ModifierState {
  ctrlKey: boolean;
  metaKey: boolean;
}

/** True when the event holds the primary shortcut modifier (Command on a Mac, Control or Meta elsewhere). */
export function primaryModifierPressed(event: ModifierState, mac: boolean = isMacPlatform): boolean {
  return mac ? event.metaKey : event.ctrlKey || event.metaKey;
}

/** True when the event holds the tab-cycling modifier (Control on a Mac, Control or Meta elsewhere). */
export function tabCycleModifierPressed(event: ModifierState, mac: boolean = isMacPlatform): boolean {
  return mac ? event.ctrlKey : event.ctrlKey || event.metaKey;
}

/** Loads the shell's window, dialog and opener calls on first use. */
export function loadShellServices(): Promise<typeof import("./shell-services")> {
  return import("./shell-services");
}
