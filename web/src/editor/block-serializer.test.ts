import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { parserCtx, serializerCtx } from "@milkdown/kit/core";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection } from "@milkdown/kit/prose/state";
import { createBlockWriter } from "./block-serializer";
import { makeFormattedEditor, type FormattedEditor } from "./formatted-editor";


const samples = [
  "# Heading one",
  "## Heading *two*",
  "Plain paragraph with **strong**, _emphasis_, `code` and a [link](https://example.com).",
  "- bullet a\n- bullet b\n  - nested",
  "* star list",
  "+ plus list",
  "1. first\n2. second",
  "3) paren list",
  "- [ ] task\n- [x] done",
  "> quoted *text*\n> more",
  "---",
  "```js\nconst x = 1;\n\n\nlet y;\n```",
  "~~~\ntilde fence\n~~~",
  "```mermaid\nflowchart LR\n    A --> B\n```",
  "| a | b |\n| - | :-: |\n| 1 | 2 |",
  "$$\nx^2\n$$",
  "Inline math $a+b$ here.",
  "Footnote ref[^n].",
  "[^n]: The note.",
  "![alt](pics/a.png)",
  "\\pagebreak",
  "<!-- pagebreak -->",
  "<br />",
  "Text with * star and _ underscore and trailing  ",
  "Line one\\\nline two",
  "<div>html block</div>",
  "~~struck~~ and https://auto.link",
];

/** A small deterministic generator so failures can be replayed. */
function generator(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function randomMarkdown(random: () => number): string {
  const count = 1 + Math.floor(random() * 14);
  const blocks: string[] = [];
  for (let i = 0; i < count; i++) blocks.push(samples[Math.floor(random() * samples.length)]);
  return blocks.join("\n\n");
}

/** Positions inside text blocks where typing is possible. */
function textPositions(doc: ProseNode): number[] {
  const positions: number[] = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock && !node.type.spec.code) positions.push(pos + 1 + node.content.size);
    return !node.isTextblock;
  });
  return positions;
}

let editor: FormattedEditor;
let parse: (text: string) => ProseNode;
let serialize: (doc: ProseNode) => string;

beforeAll(async () => {
  const root = document.createElement("div");
  document.body.append(root);
  editor = makeFormattedEditor({ root, markdown: "", theme: "light", documentPath: () => null });
  await editor.start();
  editor.crepe.editor.action((ctx) => {
    parse = ctx.get(parserCtx);
    serialize = ctx.get(serializerCtx);
  });
});

afterAll(async () => {
  await editor.destroy();
});

/** The whole document through a block writer, as the editor's serialiser would write it. */
function writeWhole(writer: ReturnType<typeof createBlockWriter>, doc: ProseNode): string {
  const children: ProseNode[] = [];
  doc.forEach((child) => children.push(child));
  // The document writer leaves out one empty paragraph at the very end.
  if (children.at(-1)?.type.name === "paragraph" && children.at(-1)!.content.size === 0) children.pop();
  const text = writer.write(doc, children);
  writer.sweep();
  return text === "" || /[\r\n]$/.test(text) ? text : text + "\n";
}

describe("block-by-block serialisation", () => {
  test("equals a whole-document serialisation on many documents and after edits", () => {
    const random = generator(20261216);
    for (let round = 0; round < 150; round++) {
      const markdown = randomMarkdown(random);
      const writer = createBlockWriter(serialize);
      const bySerializer = (doc: ProseNode) => writeWhole(writer, doc);
      let state = EditorState.create({ doc: parse(markdown) });
      expect(bySerializer(state.doc), markdown).toBe(serialize(state.doc));
      for (let edit = 0; edit < 4; edit++) {
        const positions = textPositions(state.doc);
        if (positions.length === 0) break;
        const at = positions[Math.floor(random() * positions.length)];
        const typed = [" x", "*", "-", "\n", "1."][Math.floor(random() * 5)];
        const tr = state.tr.setSelection(TextSelection.create(state.doc, at)).insertText(typed);
        if (random() < 0.2 && state.doc.childCount > 1) tr.delete(0, state.doc.child(0).nodeSize);
        state = state.apply(tr);
        expect(bySerializer(state.doc), markdown).toBe(serialize(state.doc));
      }
    }
  }, 60_000);

  test("unchanged blocks are not written again", () => {
    let calls = 0;
    const counting = (doc: ProseNode) => {
      calls++;
      return serialize(doc);
    };
    const writer = createBlockWriter(counting);
    const bySerializer = (doc: ProseNode) => writeWhole(writer, doc);
    let state = EditorState.create({ doc: parse("# A\n\nB\n\n- c\n- d\n\n1. e\n\nF") });
    bySerializer(state.doc);
    expect(calls).toBe(4);
    calls = 0;
    state = state.apply(state.tr.insertText("!", 2));
    expect(bySerializer(state.doc)).toBe(serialize(state.doc));
    expect(calls).toBe(1);
  });
});
