/**
 * Lets the editor start from the tree the source layout already parsed (with
 * the empty-line blocks of the gaps added; not with front matter, which the
 * editor sees as a code block). Parsing a large document is seconds of work,
 * and it was done twice on open.
 */
import { ParserReady, editorStateTimerCtx, parserCtx, remarkCtx, schemaCtx } from "@milkdown/kit/core";
import { createTimer, type MilkdownPlugin } from "@milkdown/kit/ctx";
import { ParserState, type RemarkParser } from "@milkdown/kit/transformer";
import type { Root } from "mdast";

/**
 * The editor's parser, answering the first parse of `text` with `tree` and every
 * other parse itself. `treeText` is the text `tree`'s positions point into, which
 * the editor's transforms read (a strong mark's own marker, for one).
 */
export function parseOnce(text: string, tree: Root, treeText: string): MilkdownPlugin {
  const reused = createTimer("ParseReused");
  return (ctx) => {
    ctx.record(reused);
    ctx.update(editorStateTimerCtx, (timers) => [...timers, reused]);
    return async () => {
      await ctx.wait(ParserReady);
      const parse = ctx.get(parserCtx);
      const remark = ctx.get(remarkCtx);
      const schema = ctx.get(schemaCtx);
      let unused: Root | null = tree;
      ctx.set(parserCtx, (markdown) => {
        if (unused === null || markdown !== text) return parse(markdown);
        const parsed = unused;
        unused = null;
        // The editor's own transforms still run over the tree; only the parse itself is skipped.
        const once = { parse: () => parsed, runSync: (node: Root) => remark.runSync(node, treeText) } as unknown as RemarkParser;
        return ParserState.create(schema, once)(markdown);
      });
      ctx.done(reused);
      return () => {
        ctx.clearTimer(reused);
      };
    };
  };
}
