import { describe, expect, test } from "vitest";
import { shortcutCommand, type ShortcutKey } from "./shortcuts";

function key(name: string, mods: Partial<Omit<ShortcutKey, "key">> = {}): ShortcutKey {
  return { key: name, ctrlKey: false, metaKey: false, shiftKey: false, ...mods };
}

describe("global shortcuts", () => {
  test.each([
    // [event, mac, expected]
    [key("n", { ctrlKey: true }), false, "new"],
    [key("N", { ctrlKey: true, shiftKey: true }), false, "new"],
    [key("o", { metaKey: true }), false, "open"],
    [key("s", { ctrlKey: true }), false, "save"],
    [key("S", { ctrlKey: true, shiftKey: true }), false, "save-as"],
    [key("w", { ctrlKey: true }), false, "close-tab"],
    [key("/", { ctrlKey: true }), false, "toggle-mode"],
    [key("D", { ctrlKey: true, shiftKey: true }), false, "cycle-theme"],
    [key("d", { ctrlKey: true }), false, null],
    [key("Tab", { ctrlKey: true }), false, "next-tab"],
    [key("Tab", { ctrlKey: true, shiftKey: true }), false, "previous-tab"],
    [key("Tab"), false, null],
    [key("s"), false, null],
    [key("p", { ctrlKey: true }), false, null],
    [key("x", { ctrlKey: true }), false, null],
    // On a Mac the primary modifier is Command and tab cycling uses Control.
    [key("s", { metaKey: true }), true, "save"],
    [key("s", { ctrlKey: true }), true, null],
    [key("Tab", { ctrlKey: true }), true, "next-tab"],
    [key("Tab", { metaKey: true }), true, null],
  ] as const)("%j (mac %s) gives %s", (event, mac, expected) => {
    expect(shortcutCommand(event, false, mac)).toBe(expected);
  });

  test("while a question is shown only Escape counts", () => {
    expect(shortcutCommand(key("Escape"), true, false)).toBe("dismiss-confirm");
    expect(shortcutCommand(key("s", { ctrlKey: true }), true, false)).toBeNull();
    expect(shortcutCommand(key("Escape"), false, false)).toBeNull();
  });
});
