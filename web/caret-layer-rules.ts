import type { Plugin } from "postcss";
import { caretLayerClass } from "./src/editor/caret-layer";

// A compound naming the editable element, then the combinator down to the caret.
const caretUnderEditor = /(\.ProseMirror(?:-focused)?(?![\w-])[^\s>+~]*)(?:\s*>\s*|\s+)(?=\.prosemirror-virtual-cursor)/g;

/**
 * The drawn caret's libraries style it as a descendant of the editable
 * element, but it is drawn in a layer beside that element, so that moving it
 * never lays out the document's blocks again. Their rules follow it there.
 *
 * They also give it its colour through a custom property set on the editable
 * element while it has focus. Custom properties are inherited, so each focus
 * change restyled every element of the document, seconds for a large one in
 * WebKitGTK. Only the caret reads the property, so those rules are narrowed to it.
 */
export function caretLayerRules(): Plugin {
  return {
    postcssPlugin: "caret-layer-rules",
    Rule(rule) {
      const setsOnlyCaretColour = rule.nodes.every(
        (node) => node.type === "comment" || (node.type === "decl" && node.prop === "--prosemirror-virtual-cursor-color"),
      );
      const selectors = rule.selectors.map((selector) => {
        if (setsOnlyCaretColour && selector.endsWith(".ProseMirror-focused")) selector += " .prosemirror-virtual-cursor";
        return selector.replace(caretUnderEditor, `$1 ~ .${caretLayerClass} > `);
      });
      if (selectors.some((selector, i) => selector !== rule.selectors[i])) rule.selectors = selectors;
    },
  };
}
