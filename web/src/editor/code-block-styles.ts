/**
 * Mounts the code blocks' editor styles before the document's view is built. A code
 * block makes its editor only when first seen, and the style sheet that editor adds
 * then makes the engine restyle every element of the page: seconds in a long
 * document, during which the shown document takes no key.
 */
import { ConfigReady } from "@milkdown/kit/core";
import type { MilkdownPlugin } from "@milkdown/kit/ctx";
import { codeBlockConfig } from "@milkdown/kit/component/code-block";
import { EditorView, drawSelection } from "@codemirror/view";

/** A throwaway code editor with the code blocks' own extensions, made once the editor's configuration is set. */
export const codeBlockStylesFirst: MilkdownPlugin = (ctx) => async () => {
  await ctx.wait(ConfigReady);
  const { extensions } = ctx.get(codeBlockConfig.key);
  // Styles stay mounted in the page after the editor that brought them is gone.
  new EditorView({ root: document, extensions: [drawSelection(), extensions] }).destroy();
};
