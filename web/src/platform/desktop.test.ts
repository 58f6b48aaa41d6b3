import { afterEach, describe, expect, test } from "vitest";
import {
  currentWebviewLabel,
  currentWindowLabel,
  detectMacPlatform,
  invokeCommand,
  isDesktopShell,
  isMacPlatform,
  primaryModifierPressed,
  tabCycleModifierPressed,
} from "./desktop";

type Globals = { __PENRILL_DESKTOP__?: unknown; __PENRILL_INTERNALS__?: unknown };
const globals = globalThis as unknown as Globals;

afterEach(() => {
  delete globals.__PENRILL_DESKTOP__;
  delete globals.__PENRILL_INTERNALS__;
});

describe("desktop shell detection", () => {
  test("reads the flag on every call and accepts only true", () => {
    expect(isDesktopShell()).toBe(false);
    globals.__PENRILL_DESKTOP__ = "true";
    expect(isDesktopShell()).toBe(false);
    globals.__PENRILL_DESKTOP__ = true;
    expect(isDesktopShell()).toBe(true);
    delete globals.__PENRILL_DESKTOP__;
    expect(isDesktopShell()).toBe(false);
  });

  test.each([
    [undefined, "main", "main"],
    [{}, "main", "main"],
    [{ currentWindow: { label: "side" } }, "side", "side"],
    [{ currentWindow: { label: "main" }, currentWebview: { label: "view" } }, "main", "view"],
  ])("labels from metadata %j", (metadata, windowLabel, webviewLabel) => {
    globals.__PENRILL_INTERNALS__ = { invoke: () => Promise.resolve(null), metadata };
    expect(currentWindowLabel()).toBe(windowLabel);
    expect(currentWebviewLabel()).toBe(webviewLabel);
  });
});

describe("invokeCommand", () => {
  test("passes name and arguments through and resolves with the answer", async () => {
    const calls: unknown[] = [];
    globals.__PENRILL_INTERNALS__ = {
      invoke: (command: string, args: unknown) => {
        calls.push([command, args]);
        return Promise.resolve({ ok: 1 });
      },
    };
    await expect(invokeCommand("read_text_file", { path: "/a.md" })).resolves.toEqual({ ok: 1 });
    expect(calls).toEqual([["read_text_file", { path: "/a.md" }]]);
  });

  test("rejects with the native error value untouched, also when the bridge throws", async () => {
    globals.__PENRILL_INTERNALS__ = { invoke: () => Promise.reject("That file is outside the open folder.") };
    await expect(invokeCommand("read_text_file")).rejects.toBe("That file is outside the open folder.");
    globals.__PENRILL_INTERNALS__ = {
      invoke: () => {
        throw "bridge gone";
      },
    };
    await expect(invokeCommand("read_text_file")).rejects.toBe("bridge gone");
  });

  test("rejects outside the shell", async () => {
    await expect(invokeCommand("list_printers")).rejects.toBeInstanceOf(Error);
  });
});

describe("platform detection", () => {
  test.each([
    [{ platform: "MacIntel", userAgent: "" }, true],
    [{ platform: "iPhone", userAgent: "" }, true],
    [{ platform: "ipad", userAgent: "" }, true],
    [{ platform: "Linux x86_64", userAgent: "Mozilla/5.0 (Macintosh)" }, false],
    [{ platform: "", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)" }, true],
    [{ platform: "", userAgent: "Mozilla/5.0 (X11; Linux x86_64)" }, false],
    [{ platform: "Win32", userAgent: "" }, false],
    [{}, false],
    [null, false],
  ])("navigator %j is a Mac: %s", (nav, expected) => {
    expect(detectMacPlatform(nav)).toBe(expected);
  });

  test("jsdom's Linux-like navigator is not a Mac", () => {
    expect(isMacPlatform).toBe(detectMacPlatform(navigator));
  });

  const keys = [
    { ctrlKey: false, metaKey: false },
    { ctrlKey: true, metaKey: false },
    { ctrlKey: false, metaKey: true },
    { ctrlKey: true, metaKey: true },
  ];
  test.each([
    // [mac, [primary for none/ctrl/meta/both], [tab cycle for none/ctrl/meta/both]]
    [true, [false, false, true, true], [false, true, false, true]],
    [false, [false, true, true, true], [false, true, true, true]],
  ])("modifiers with mac=%s", (mac, primary, cycle) => {
    expect(keys.map((event) => primaryModifierPressed(event, mac))).toEqual(primary);
    expect(keys.map((event) => tabCycleModifierPressed(event, mac))).toEqual(cycle);
  });
});
