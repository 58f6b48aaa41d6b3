/**
 * Shell events delivered to the page: the window's close request and files
 * dragged over the web view. Native code calls back through the bridge's
 * registered callbacks, so each listener is a callback id plus an event id.
 */
import { currentWindowLabel, invokeCommand, shellInternals } from "./desktop";

/** One event as the shell hands it to a registered callback. */
export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

/** Removes a listener; safe to call more than once. */
export type Unlisten = () => void;

/** Names of the shell events the page listens to. */
export const shellEventNames = {
  closeRequested: "penrill://close-requested",
  dragEnter: "penrill://drag-enter",
  dragOver: "penrill://drag-over",
  dragDrop: "penrill://drag-drop",
  dragLeave: "penrill://drag-leave",
} as const;

/** Registers `handler` for one shell event of the page's window; resolves with its remover. */
export async function listenShellEvent<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
  const internals = shellInternals();
  if (!internals || typeof internals.transformCallback !== "function") {
    throw new Error("The desktop shell cannot deliver events.");
  }
  const callbackId = internals.transformCallback((data) => handler(data as ShellEvent<T>));
  const forget = () => internals.unregisterCallback?.(callbackId);
  let eventId: number;
  try {
    eventId = await invokeCommand<number>("plugin:event|listen", {
      event,
      target: { kind: "Window", label: currentWindowLabel() },
      handler: callbackId,
    });
  } catch (error) {
    forget();
    throw error;
  }
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    forget();
    invokeCommand("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

/** The close request handed to a close handler; preventing it keeps the window open. */
export interface CloseRequestedEvent {
  preventDefault(): void;
  isPreventDefault(): boolean;
}

/**
 * Runs `handler` on every close request of the window; when the handler does
 * not prevent it, the page destroys the window itself (the shell leaves it open
 * while a listener exists).
 */
export function onWindowCloseRequested(
  handler: (event: CloseRequestedEvent) => void | Promise<void>,
): Promise<Unlisten> {
  return listenShellEvent<null>(shellEventNames.closeRequested, async () => {
    let prevented = false;
    const request: CloseRequestedEvent = {
      preventDefault: () => {
        prevented = true;
      },
      isPreventDefault: () => prevented,
    };
    await handler(request);
    if (prevented) return;
    const services = await import("./shell-services");
    await services.destroyWindow().catch(() => {});
  });
}

/** A file drag over the web view as the page sees it. */
export interface FileDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  paths: string[];
}

interface DragPayload {
  paths?: unknown;
}

function payloadPaths(payload: DragPayload | null | undefined): string[] | null {
  const paths = payload?.paths;
  return Array.isArray(paths) ? paths.filter((path): path is string => typeof path === "string") : null;
}

/** Runs `handler` for the enter, over, drop and leave steps of files dragged over the window. */
export async function onWebviewFileDrop(handler: (event: FileDropEvent) => void): Promise<Unlisten> {
  // "over" carries only a position; it reports the paths seen at "enter".
  let dragged: string[] = [];
  const steps: Array<[string, FileDropEvent["type"]]> = [
    [shellEventNames.dragEnter, "enter"],
    [shellEventNames.dragOver, "over"],
    [shellEventNames.dragDrop, "drop"],
    [shellEventNames.dragLeave, "leave"],
  ];
  const removers: Unlisten[] = [];
  try {
    for (const [name, type] of steps) {
      removers.push(
        await listenShellEvent<DragPayload | null>(name, ({ payload }) => {
          if (type === "leave") {
            dragged = [];
            handler({ type, paths: [] });
            return;
          }
          const paths = payloadPaths(payload) ?? dragged;
          dragged = type === "drop" ? [] : paths;
          handler({ type, paths });
        }),
      );
    }
  } catch (error) {
    removers.forEach((remove) => remove());
    throw error;
  }
  return () => removers.forEach((remove) => remove());
}
