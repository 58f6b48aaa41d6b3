/**
 * The line shown where a dragged block would land. The library draws it as a
 * fixed element inside the editor, moved to viewport coordinates; but the
 * stage contains its layout (so that a key lays out the stage alone, not the
 * whole window), and that makes the stage, not the viewport, the box a fixed
 * element inside it is placed against. This draws the same element with the
 * same classes and look, moved from where a fixed element's origin really is.
 */
import { dropIndicatorConfig, dropIndicatorDOMPlugin, dropIndicatorState } from "@milkdown/kit/plugin/cursor";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { $prose } from "@milkdown/kit/utils";
import type { Editor } from "@milkdown/kit/core";

/** Where the line goes, in viewport coordinates, as the drop plugin reports it. */
export interface DropLine {
  p1: { x: number; y: number };
  p2: { x: number; y: number };
}

/**
 * Shows `line` as a bar of `thickness` pixels, or hides it when there is none.
 * `origin` is an untransformed fixed element at the indicator's own place (0, 0):
 * where it sits is where the indicator's coordinates start. Reading it, not the
 * indicator, leaves the indicator's own style untouched until the one write
 * below, so it still appears in place at once and then slides, as the library's does.
 */
export function placeDropLine(element: HTMLElement, origin: HTMLElement, line: DropLine | null, thickness: number): void {
  if (!line) {
    element.style.display = "none";
    return;
  }
  const { p1, p2 } = line;
  const horizontal = p1.y === p2.y;
  const width = horizontal ? p2.x - p1.x : thickness;
  const height = horizontal ? thickness : p2.y - p1.y;
  const left = horizontal ? p1.x : p1.x - thickness / 2;
  const top = horizontal ? p1.y - thickness / 2 : p1.y;
  const start = origin.getBoundingClientRect();
  Object.assign(element.style, {
    display: "block",
    width: `${width}px`,
    height: `${height}px`,
    transform: `translate(${Math.round(left - start.left)}px, ${Math.round(top - start.top)}px)`,
  });
}

const key = new PluginKey("PENRILL_DROP_LINE");

const dropLinePlugin = $prose(
  (ctx) =>
    new Plugin({
      key,
      view: (view) => {
        const config = ctx.get(dropIndicatorConfig.key);
        const element = document.createElement("div");
        Object.assign(element.style, { position: "fixed", pointerEvents: "none", display: "none", top: "0", left: "0" });
        if (config.color) element.style.backgroundColor = config.color;
        element.classList.add(config.class, "milkdown-drop-indicator");
        const origin = document.createElement("div");
        origin.setAttribute("aria-hidden", "true");
        Object.assign(origin.style, { position: "fixed", top: "0", left: "0", width: "0", height: "0", visibility: "hidden", pointerEvents: "none" });
        view.dom.parentNode?.append(element, origin);
        const state = ctx.use(dropIndicatorState.key);
        const onUpdate = (shown: { line: DropLine } | null) => placeDropLine(element, origin, shown?.line ?? null, config.width);
        state.on(onUpdate);
        return {
          destroy: () => {
            state.off(onUpdate);
            element.remove();
            origin.remove();
          },
        };
      },
    }),
);

/** Puts this drop line in place of the library's. */
export function replaceDropLine(editor: Editor): void {
  void editor.remove(dropIndicatorDOMPlugin);
  editor.use(dropLinePlugin);
}
