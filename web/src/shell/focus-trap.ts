/** Keeps the keyboard focus inside a modal box while it is shown. */
import { useLayoutEffect, type RefObject } from "react";

const focusable = "button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled)";

/** Makes Tab and Shift+Tab go round the box's controls, so no key reaches the page behind it. */
export function useFocusTrap(box: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // WebKitGTK names Shift+Tab (ISO_Left_Tab) "Unidentified"; its code still says Tab.
      if ((event.key !== "Tab" && event.code !== "Tab") || !box.current) return;
      const controls = Array.from(box.current.querySelectorAll<HTMLElement>(focusable));
      event.preventDefault();
      if (controls.length === 0) return;
      const active = document.activeElement;
      const index = active instanceof HTMLElement ? controls.indexOf(active) : -1;
      const step = event.shiftKey ? -1 : 1;
      // From outside the box the first Tab lands on its first control (Shift+Tab on its last).
      const next = index < 0 ? (event.shiftKey ? controls.length - 1 : 0) : (index + step + controls.length) % controls.length;
      controls[next].focus();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [box]);
}
