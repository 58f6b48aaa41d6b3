import postcss from "postcss";
import { expect, test } from "vitest";
import { caretLayerRules } from "../../caret-layer-rules";

const rewrite = async (css: string) => (await postcss([caretLayerRules()]).process(css, { from: undefined })).css.trim();

test.each([
  // The libraries' rules that draw the caret follow it into its layer beside the editable element.
  [".ProseMirror .prosemirror-virtual-cursor { position: absolute }", ".ProseMirror ~ .drawn-caret-layer > .prosemirror-virtual-cursor { position: absolute }"],
  [".ProseMirror .prosemirror-virtual-cursor-left { width: 1ch }", ".ProseMirror ~ .drawn-caret-layer > .prosemirror-virtual-cursor-left { width: 1ch }"],
  [
    ":root .ProseMirror .prosemirror-virtual-cursor-animation { animation: none }",
    ":root .ProseMirror ~ .drawn-caret-layer > .prosemirror-virtual-cursor-animation { animation: none }",
  ],
  [
    ".a .ProseMirror.b > .prosemirror-virtual-cursor, .ProseMirror-focused .prosemirror-virtual-cursor-right { a: b }",
    ".a .ProseMirror.b ~ .drawn-caret-layer > .prosemirror-virtual-cursor, .ProseMirror-focused ~ .drawn-caret-layer > .prosemirror-virtual-cursor-right { a: b }",
  ],
  // The focus colour goes to the caret alone, never to every block of the document.
  [".ProseMirror-focused { --prosemirror-virtual-cursor-color: red }", ".ProseMirror-focused ~ .drawn-caret-layer > .prosemirror-virtual-cursor { --prosemirror-virtual-cursor-color: red }"],
  [
    ".milkdown .ProseMirror-focused { /* theme */ --prosemirror-virtual-cursor-color: var(--o) }",
    ".milkdown .ProseMirror-focused ~ .drawn-caret-layer > .prosemirror-virtual-cursor { /* theme */ --prosemirror-virtual-cursor-color: var(--o) }",
  ],
  // Anything else is left as it is.
  [".ProseMirror-focused { outline: none; --prosemirror-virtual-cursor-color: red }", ".ProseMirror-focused { outline: none; --prosemirror-virtual-cursor-color: red }"],
  [".ProseMirror.virtual-cursor-enabled { caret-color: transparent }", ".ProseMirror.virtual-cursor-enabled { caret-color: transparent }"],
  [":root .prosemirror-virtual-cursor[data-caret-off] { visibility: hidden }", ":root .prosemirror-virtual-cursor[data-caret-off] { visibility: hidden }"],
  [".ProseMirrors .prosemirror-virtual-cursor { a: b }", ".ProseMirrors .prosemirror-virtual-cursor { a: b }"],
])("%s", async (css, expected) => {
  expect(await rewrite(css)).toBe(expected);
});
