/**
 * Keeps the written alt text of block images. The image block keeps its display
 * ratio in the alt text, so without this every standalone image would come back
 * with an alt of "1.00" and its description lost.
 */
import { $node } from "@milkdown/kit/utils";
import { imageBlockSchema } from "@milkdown/kit/component/image-block";
import type { NodeSchema } from "@milkdown/kit/transformer";

/** The ratio the image block reads from an alt text: a positive number, else 1. */
export function ratioFromAlt(alt: string): number {
  const ratio = Number(alt || 1);
  return Number.isNaN(ratio) || ratio === 0 ? 1 : ratio;
}

/** The alt text to write: the written one while the ratio is what it said, else the new ratio. */
export function altToWrite(writtenAlt: string, ratio: number): string {
  return ratio === ratioFromAlt(writtenAlt) ? writtenAlt : ratio.toFixed(2);
}

/** The image-block node with an `alt` attribute that remembers the written alt text. */
export const imageBlockWithAlt = $node("image-block", (ctx) => {
  const base = ctx.get(imageBlockSchema.key)(ctx) as NodeSchema;
  return {
    ...base,
    attrs: { ...base.attrs, alt: { default: "", validate: "string" } },
    parseMarkdown: {
      match: ({ type }) => type === "image-block",
      runner: (state, node, type) => {
        const alt = typeof node.alt === "string" ? node.alt : "";
        state.addNode(type, {
          src: node.url as string,
          caption: (node.title as string | null | undefined) ?? "",
          ratio: ratioFromAlt(alt),
          alt,
        });
      },
    },
    toMarkdown: {
      match: (node) => node.type.name === "image-block",
      runner: (state, node) => {
        state.openNode("paragraph");
        state.addNode("image", undefined, undefined, {
          title: node.attrs.caption,
          url: node.attrs.src,
          alt: altToWrite(node.attrs.alt as string, Number.parseFloat(node.attrs.ratio)),
        });
        state.closeNode();
      },
    },
  };
});
