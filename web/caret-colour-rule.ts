import type { Plugin } from "postcss";

/**
 * The editor's libraries give the drawn caret its colour through a custom
 * property set on the editor's root while it has focus. Custom properties are
 * inherited, so each focus change restyled every element of the document,
 * seconds for a large one in WebKitGTK. Only the caret reads the property, and
 * it is a direct child of the root, so those rules are narrowed to it.
 */
export function caretColourRule(): Plugin {
  return {
    postcssPlugin: "caret-colour-rule",
    Rule(rule) {
      if (!rule.selectors.some((selector) => selector.endsWith(".ProseMirror-focused"))) return;
      const setsOnlyCaretColour = rule.nodes.every(
        (node) => node.type === "comment" || (node.type === "decl" && node.prop === "--prosemirror-virtual-cursor-color"),
      );
      if (!setsOnlyCaretColour) return;
      rule.selectors = rule.selectors.map((selector) => `${selector} > .prosemirror-virtual-cursor`);
    },
  };
}
