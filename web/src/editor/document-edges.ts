/**
 * Jumps to the start or end of the document made by the editor, not the
 * browser. The browser works its target out from the layout, which a long
 * document may not have finished (code and math are drawn as they come near
 * the view); the editor knows the document's edges without any layout.
 */
import { $prose } from "@milkdown/kit/utils";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, Selection, TextSelection, type Command } from "@milkdown/kit/prose/state";
import { GapCursor } from "@milkdown/kit/prose/gapcursor";
import { keydownHandler } from "@milkdown/kit/prose/keymap";
import { isMacPlatform } from "../platform/desktop";
import { startingSelection } from "./starting-selection";

/** A text cursor at the end of the last text block, or a gap cursor after a trailing block that holds no text. */
function endingSelection(doc: ProseNode): Selection {
  // Selecting a trailing image, rule or page break as a node would let the next key replace it.
  if (doc.lastChild?.isAtom) return new GapCursor(doc.resolve(doc.content.size));
  return Selection.findFrom(doc.resolve(doc.content.size), -1, true) ?? Selection.atEnd(doc);
}

/** Moves the selection to the document's start or end, or extends it there. */
export function toDocumentEdge(edge: "start" | "end", extend: boolean): Command {
  return (state, dispatch) => {
    const target = edge === "end" ? endingSelection(state.doc) : startingSelection(state.doc);
    const selection = extend ? TextSelection.between(state.selection.$anchor, target.$head) : target;
    dispatch?.(state.tr.setSelection(selection).scrollIntoView());
    return true;
  };
}

/** The keys that jump to the document's edges on this platform. */
export function documentEdgeKeys(mac: boolean): Record<string, Command> {
  const keys: Record<string, Command> = {
    "Ctrl-Home": toDocumentEdge("start", false),
    "Ctrl-End": toDocumentEdge("end", false),
    "Shift-Ctrl-Home": toDocumentEdge("start", true),
    "Shift-Ctrl-End": toDocumentEdge("end", true),
  };
  if (mac) {
    keys["Meta-ArrowUp"] = toDocumentEdge("start", false);
    keys["Meta-ArrowDown"] = toDocumentEdge("end", false);
    keys["Shift-Meta-ArrowUp"] = toDocumentEdge("start", true);
    keys["Shift-Meta-ArrowDown"] = toDocumentEdge("end", true);
  }
  return keys;
}

export const documentEdges = $prose(
  () =>
    new Plugin({
      key: new PluginKey("penrill-document-edges"),
      props: { handleKeyDown: keydownHandler(documentEdgeKeys(isMacPlatform)) },
    }),
);
