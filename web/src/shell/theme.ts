/**
 * Resolving the theme preference to a light or dark look, marking the page
 * root with it, and following the system colour scheme.
 */
import type { ThemePreference } from "./store";

/** The look a preference resolves to. */
export type ResolvedTheme = "light" | "dark";

/** The media query that tells whether the system prefers dark colours. */
export const darkSchemeQuery = "(prefers-color-scheme: dark)";

/** The order in which the theme button steps through the preferences. */
export const themeCycle: readonly ThemePreference[] = ["system", "light", "dark"];

function schemeQuery(): MediaQueryList | null {
  try {
    return typeof window !== "undefined" && typeof window.matchMedia === "function"
      ? window.matchMedia(darkSchemeQuery)
      : null;
  } catch {
    return null;
  }
}

/** "dark" when the system prefers dark colours, else "light" (also where media queries are unavailable). */
export function systemTheme(): ResolvedTheme {
  return schemeQuery()?.matches ? "dark" : "light";
}

/** The look for a preference: the system's for "system", else the preference itself. */
export function resolveTheme(preference: ThemePreference): ResolvedTheme {
  return preference === "system" ? systemTheme() : preference;
}

/** Marks the page root with the resolved theme and the preference; returns the resolved theme. */
export function applyTheme(preference: ThemePreference, root: HTMLElement = document.documentElement): ResolvedTheme {
  const resolved = resolveTheme(preference);
  root.setAttribute("data-theme", resolved);
  root.setAttribute("data-theme-preference", preference);
  root.style.colorScheme = resolved;
  return resolved;
}

/** Calls `onChange` with the system's look whenever it changes; returns the function that stops watching. */
export function watchSystemTheme(onChange: (theme: ResolvedTheme) => void): () => void {
  const query = schemeQuery();
  if (!query) return () => {};
  const listener = (event: MediaQueryListEvent) => onChange(event.matches ? "dark" : "light");
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}
