import { afterEach, expect, test } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  await opened?.close();
  opened = null;
});

/** Position of the `nth` node named `name`, in document order. */
function positionOf(doc: ProseNode, name: string, nth = 0): number {
  const found: number[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === name) found.push(pos);
  });
  if (found[nth] === undefined) throw new Error(`no ${name} #${nth}`);
  return found[nth];
}

function item(view: EditorView, text: string, label = "9.") {
  const { schema } = view.state;
  return schema.nodes.list_item.create({ listType: "ordered", label }, schema.nodes.paragraph.create(null, schema.text(text)));
}

/** The labels of every list's items, list by list. */
function labels(doc: ProseNode): string[][] {
  const lists: string[][] = [];
  doc.descendants((node) => {
    if (node.type.name === "ordered_list" || node.type.name === "bullet_list") {
      const list: string[] = [];
      node.forEach((child) => list.push(`${node.type.name === "ordered_list" ? "" : "bullet "}${child.attrs.label}`));
      lists.push(list);
    }
  });
  return lists;
}

test.each([
  {
    name: "an item added at the top renumbers the items after it",
    markdown: "1. one\n2. two\n3. three\n",
    edit: (view: EditorView) => view.state.tr.insert(positionOf(view.state.doc, "list_item"), item(view, "zero")),
    labels: [["1.", "2.", "3.", "4."]],
  },
  {
    name: "deleting the first item renumbers the rest",
    markdown: "1. one\n2. two\n3. three\n",
    edit: (view: EditorView) => {
      const at = positionOf(view.state.doc, "list_item");
      return view.state.tr.delete(at, at + view.state.doc.nodeAt(at)!.nodeSize);
    },
    labels: [["1.", "2."]],
  },
  {
    name: "a list that starts at 3 keeps its start",
    markdown: "3. three\n4. four\n",
    edit: (view: EditorView) => view.state.tr.insert(positionOf(view.state.doc, "list_item"), item(view, "new")),
    labels: [["3.", "4.", "5."]],
  },
  {
    name: "a numbered list inside a bullet item, far down the document",
    markdown: `${"Filler paragraph.\n\n".repeat(30)}- outer\n  1. a\n  2. b\n`,
    edit: (view: EditorView) => view.state.tr.insert(positionOf(view.state.doc, "list_item", 1), item(view, "first")),
    labels: [["bullet •"], ["1.", "2.", "3."]],
  },
  {
    name: "a bullet list whose first item became numbered turns into a numbered list",
    markdown: "- a\n- b\n",
    edit: (view: EditorView) => {
      const at = positionOf(view.state.doc, "list_item");
      return view.state.tr.setNodeMarkup(at, undefined, { ...view.state.doc.nodeAt(at)!.attrs, listType: "ordered" });
    },
    labels: [["1.", "2."]],
  },
])("list numbers follow edits: $name", async ({ markdown, edit, labels: expected }) => {
  opened = await openEditor(markdown);
  const view = opened.editor.view();
  view.dispatch(edit(view));
  expect(labels(view.state.doc)).toEqual(expected);
  // And drawn: every item of a numbered list shows its number.
  const drawn = [...opened.root.querySelectorAll(".milkdown-list-item-block .label")].map((label) => label.textContent);
  expect(drawn.filter((text) => /\d/.test(text ?? ""))).toEqual(expected.flat().filter((label) => /\d/.test(label)));
});
