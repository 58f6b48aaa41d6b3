import { afterEach, describe, expect, test, vi } from "vitest";
import { onWebviewFileDrop, onWindowCloseRequested, type FileDropEvent } from "./events";

type Globals = { __PENRILL_INTERNALS__?: unknown };
const globals = globalThis as unknown as Globals;

afterEach(() => {
  delete globals.__PENRILL_INTERNALS__;
});

/** A bridge that keeps callbacks by id and lets the test fire shell events at them. */
function standInBridge({ failListen = false } = {}) {
  const callbacks = new Map<number, (data: unknown) => void>();
  const listeners = new Map<string, number>();
  const calls: Array<[string, unknown]> = [];
  let nextId = 1;
  globals.__PENRILL_INTERNALS__ = {
    metadata: { currentWindow: { label: "main" } },
    transformCallback(fn: (data: unknown) => void) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    invoke(command: string, args: Record<string, unknown>) {
      calls.push([command, args]);
      if (command === "plugin:event|listen") {
        if (failListen) return Promise.reject("Command plugin:event|listen not allowed by ACL");
        listeners.set(args.event as string, args.handler as number);
        return Promise.resolve(100 + listeners.size);
      }
      return Promise.resolve(null);
    },
  };
  const fire = async (event: string, payload: unknown) => {
    const id = listeners.get(event);
    if (id === undefined || !callbacks.has(id)) return false;
    callbacks.get(id)!({ event, id: 1, payload });
    await new Promise((done) => setTimeout(done, 0));
    return true;
  };
  return { calls, callbacks, fire };
}

describe("close requests", () => {
  test("registers on the main window and destroys the window unless the handler prevents it", async () => {
    const bridge = standInBridge();
    let prevent = true;
    const handler = vi.fn((event: { preventDefault(): void }) => {
      if (prevent) event.preventDefault();
    });
    const unlisten = await onWindowCloseRequested(handler);
    expect(bridge.calls[0]).toEqual([
      "plugin:event|listen",
      { event: "penrill://close-requested", target: { kind: "Window", label: "main" }, handler: 1 },
    ]);

    await bridge.fire("penrill://close-requested", null);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(bridge.calls.some(([command]) => command === "plugin:window|destroy")).toBe(false);

    prevent = false;
    await bridge.fire("penrill://close-requested", null);
    await vi.waitFor(() => expect(bridge.calls.at(-1)).toEqual(["plugin:window|destroy", { label: "main" }]), { timeout: 30_000 });

    unlisten();
    unlisten();
    await Promise.resolve();
    expect(bridge.callbacks.size).toBe(0);
    expect(bridge.calls.filter(([command]) => command === "plugin:event|unlisten")).toEqual([
      ["plugin:event|unlisten", { event: "penrill://close-requested", eventId: 101 }],
    ]);
  });

  test("a refused registration rejects and leaves no callback behind", async () => {
    const bridge = standInBridge({ failListen: true });
    await expect(onWindowCloseRequested(() => {})).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    expect(bridge.callbacks.size).toBe(0);
  });

  test("without a bridge registration fails", async () => {
    await expect(onWindowCloseRequested(() => {})).rejects.toThrow();
  });
});

describe("file drops", () => {
  test("maps the four drag events, carrying the entered paths through over", async () => {
    const bridge = standInBridge();
    const seen: FileDropEvent[] = [];
    const unlisten = await onWebviewFileDrop((event) => seen.push(event));
    await bridge.fire("penrill://drag-enter", { paths: ["/a.md", "/b.txt"], position: { x: 1, y: 2 } });
    await bridge.fire("penrill://drag-over", { position: { x: 3, y: 4 } });
    await bridge.fire("penrill://drag-leave", null);
    await bridge.fire("penrill://drag-drop", { paths: ["/c.md"], position: { x: 0, y: 0 } });
    expect(seen).toEqual([
      { type: "enter", paths: ["/a.md", "/b.txt"] },
      { type: "over", paths: ["/a.md", "/b.txt"] },
      { type: "leave", paths: [] },
      { type: "drop", paths: ["/c.md"] },
    ]);
    unlisten();
    expect(bridge.callbacks.size).toBe(0);
    expect(await bridge.fire("penrill://drag-drop", { paths: ["/d.md"] })).toBe(false);
  });
});
