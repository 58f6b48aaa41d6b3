import { describe, expect, test } from "vitest";
import { Schema, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection } from "@milkdown/kit/prose/state";
import { insertBlockWithParagraph } from "./insert-block";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] },
    page_break: { group: "block", atom: true, toDOM: () => ["div"] },
    text: {},
  },
});
const p = (text = "") => schema.nodes.paragraph.create(null, text ? schema.text(text) : null);
const stateWithCursor = (doc: ProseNode, at: number) =>
  EditorState.create({ doc, selection: TextSelection.create(doc, at) });

describe("inserting a block with a paragraph after it", () => {
  test("puts the cursor into a new empty paragraph after the block", () => {
    const doc = schema.node("doc", null, [p("A"), p()]);
    let state = stateWithCursor(doc, 4);
    insertBlockWithParagraph(() => schema.nodes.page_break.create())(state, (tr) => {
      state = state.apply(tr);
    });
    const types: string[] = [];
    state.doc.forEach((node) => types.push(node.type.name));
    expect(types.slice(0, 3)).toEqual(["paragraph", "page_break", "paragraph"]);
    expect(state.selection.$from.parent.type.name).toBe("paragraph");
    expect(state.selection.$from.index(0)).toBe(2);
  });

  test("answers yes when only asked", () => {
    const state = stateWithCursor(schema.node("doc", null, [p("A")]), 1);
    expect(insertBlockWithParagraph(() => schema.nodes.page_break.create())(state)).toBe(true);
  });
});
