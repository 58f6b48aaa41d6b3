/**
 * Arrow keys into a code block whose code editor is not built yet. Such a block
 * shows its code as plain text until it comes into view; the browser's own
 * caret motion cannot enter that text, and the caret ended up between the
 * blocks, so a key typed next made a new paragraph. Here the caret is put into
 * the block instead (its start going forward, its end going back), which builds
 * the code editor and gives it the keyboard.
 */
import { $prose } from "@milkdown/kit/utils";
import { Plugin, PluginKey, TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";

const directions: Record<string, "up" | "down" | "left" | "right"> = {
  ArrowUp: "up",
  ArrowDown: "down",
  ArrowLeft: "left",
  ArrowRight: "right",
};

/** Moves an empty caret at the edge of its block into an adjacent, unbuilt code block; true when it did. */
export function enterUnbuiltCodeBlock(view: EditorView, direction: "up" | "down" | "left" | "right"): boolean {
  const { selection, doc } = view.state;
  if (!(selection instanceof TextSelection) || !selection.empty) return false;
  const $head = selection.$head;
  if (!$head.parent.isTextblock || $head.depth === 0) return false;
  const forward = direction === "down" || direction === "right";
  const edge = forward ? $head.after() : $head.before();
  const $edge = doc.resolve(edge);
  const block = forward ? $edge.nodeAfter : $edge.nodeBefore;
  if (!block || block.type.name !== "code_block") return false;
  const start = forward ? edge : edge - block.nodeSize;
  const shown = view.nodeDOM(start);
  if (!(shown instanceof HTMLElement) || shown.querySelector(".cm-editor")) return false;
  if (!view.endOfTextblock(direction)) return false;
  const inside = forward ? start + 1 : start + block.nodeSize - 1;
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, inside)).scrollIntoView());
  return true;
}

export const codeBlockArrows = $prose(
  () =>
    new Plugin({
      key: new PluginKey("penrill-code-block-arrows"),
      props: {
        handleKeyDown(view, event) {
          const direction = directions[event.key];
          if (!direction || event.shiftKey || event.altKey || event.ctrlKey || event.metaKey) return false;
          return enterUnbuiltCodeBlock(view, direction);
        },
      },
    }),
);
