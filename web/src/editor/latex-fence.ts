/**
 * Keeps a fenced code block written with the language "latex" a fence. The math
 * feature writes every code block whose language reads "latex" as a `$$` math
 * block, which is another block with another look; only the editor's own math
 * blocks (language "LaTeX", as the `$$` form is read) are written that way.
 */
import type { Node as ProseNode, Schema } from "@milkdown/kit/prose/model";

/** The language of the editor's own math blocks (a `$$` block reads as a code block of it). */
export const mathLanguage = "LaTeX";

interface Writer {
  addNode(type: string, children?: unknown, value?: string, props?: Record<string, unknown>): unknown;
}

interface CodeBlockSpec {
  toMarkdown?: { runner(state: Writer, node: ProseNode): unknown };
}

/** Wraps the code block's writer in `schema` so that other spellings of latex stay fences. */
export function keepLatexFences(schema: Schema): void {
  const spec = schema.nodes.code_block?.spec as CodeBlockSpec | undefined;
  const toMarkdown = spec?.toMarkdown;
  if (!toMarkdown) return;
  const runner = toMarkdown.runner;
  toMarkdown.runner = (state, node) => {
    const language = String(node.attrs.language ?? "");
    if (language === mathLanguage || language.toLowerCase() !== "latex") return runner(state, node);
    return state.addNode("code", undefined, node.content.firstChild?.text ?? "", { lang: language });
  };
}
