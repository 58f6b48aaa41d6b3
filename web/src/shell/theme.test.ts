import { afterEach, describe, expect, test, vi } from "vitest";
import { applyTheme, darkSchemeQuery, resolveTheme, systemTheme, themeCycle, watchSystemTheme } from "./theme";

/** Installs a controllable matchMedia; returns a switch that flips the system scheme and notifies listeners. */
function fakeSystemScheme(initiallyDark: boolean) {
  let dark = initiallyDark;
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const queries: string[] = [];
  vi.stubGlobal("matchMedia", (query: string) => {
    queries.push(query);
    return {
      get matches() {
        return query === darkSchemeQuery && dark;
      },
      media: query,
      addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
      removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
    };
  });
  return {
    queries,
    listeners,
    set(next: boolean) {
      dark = next;
      for (const listener of [...listeners]) listener({ matches: next } as MediaQueryListEvent);
    },
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  const root = document.documentElement;
  root.removeAttribute("data-theme");
  root.removeAttribute("data-theme-preference");
  root.style.colorScheme = "";
});

describe("resolving the theme", () => {
  test("uses the dark-scheme query", () => {
    expect(darkSchemeQuery).toBe("(prefers-color-scheme: dark)");
    const scheme = fakeSystemScheme(true);
    expect(systemTheme()).toBe("dark");
    expect(scheme.queries).toContain("(prefers-color-scheme: dark)");
  });

  test.each([
    ["system", false, "light"],
    ["system", true, "dark"],
    ["light", true, "light"],
    ["dark", false, "dark"],
  ] as const)("%s with a dark system=%s resolves to %s", (preference, dark, expected) => {
    fakeSystemScheme(dark);
    expect(resolveTheme(preference)).toBe(expected);
  });

  test("without media queries the system theme is light", () => {
    vi.stubGlobal("matchMedia", undefined);
    expect(systemTheme()).toBe("light");
    expect(resolveTheme("system")).toBe("light");
    vi.stubGlobal("matchMedia", () => {
      throw new Error("unsupported");
    });
    expect(systemTheme()).toBe("light");
  });

  test("the cycle runs system, light, dark", () => {
    expect(themeCycle).toEqual(["system", "light", "dark"]);
  });
});

describe("applyTheme", () => {
  test.each([
    ["system", true, "dark"],
    ["light", true, "light"],
    ["dark", false, "dark"],
  ] as const)("%s (dark system %s) marks the root %s", (preference, dark, resolved) => {
    fakeSystemScheme(dark);
    expect(applyTheme(preference)).toBe(resolved);
    const root = document.documentElement;
    expect(root.getAttribute("data-theme")).toBe(resolved);
    expect(root.getAttribute("data-theme-preference")).toBe(preference);
    expect(root.style.colorScheme).toBe(resolved);
  });
});

describe("watchSystemTheme", () => {
  test("reports each change until unsubscribed", () => {
    const scheme = fakeSystemScheme(false);
    const seen: string[] = [];
    const stop = watchSystemTheme((theme) => seen.push(theme));
    scheme.set(true);
    scheme.set(false);
    stop();
    scheme.set(true);
    expect(seen).toEqual(["dark", "light"]);
    expect(scheme.listeners.size).toBe(0);
  });

  test("without media queries it subscribes to nothing and stops cleanly", () => {
    vi.stubGlobal("matchMedia", undefined);
    const stop = watchSystemTheme(() => {});
    expect(() => stop()).not.toThrow();
  });
});
