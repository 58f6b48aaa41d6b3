import { afterEach, expect, test } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import { TextSelection } from "@milkdown/kit/prose/state";
import { redo, undo } from "@milkdown/kit/prose/history";
import { splitListItem } from "@milkdown/kit/prose/schema-list";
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

/** Removes the document's first list item. */
function removeFirstItem(view: EditorView) {
  const at = positionOf(view.state.doc, "list_item");
  return view.state.tr.delete(at, at + view.state.doc.nodeAt(at)!.nodeSize);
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
      return removeFirstItem(view);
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

// jsdom has no clipboard event. Without clipboard data the paste takes the view's own route,
// tagged as a paste, as it does wherever the editor's clipboard handling declines it.
globalThis.ClipboardEvent ??= class extends Event {
  clipboardData = null;
} as typeof ClipboardEvent;

/** Position just after the text `text`. */
function after(doc: ProseNode, text: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (node.isText && node.text === text) found = pos + text.length;
  });
  if (found < 0) throw new Error(`no text ${text}`);
  return found;
}

/** The editor's own clipboard HTML for the items from `first` to `last` (their texts), as a copy makes it. */
function copied(view: EditorView, first: string, last: string): string {
  const { doc } = view.state;
  const slice = doc.slice(after(doc, first) - first.length, after(doc, last));
  return view.serializeForClipboard(slice).dom.innerHTML;
}

const paste = (view: EditorView, html: string) => view.pasteHTML(html, new ClipboardEvent("paste"));
const caretAfter = (view: EditorView, text: string) =>
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, after(view.state.doc, text))));

test.each([
  {
    name: "items 1-2 copied and pasted at the end continue the numbers",
    markdown: "1. one\n2. two\n3. three\n4. four\n5. five\n",
    change: (view: EditorView) => {
      const html = copied(view, "one", "two");
      caretAfter(view, "five");
      splitListItem(view.state.schema.nodes.list_item)(view.state, view.dispatch);
      paste(view, html);
    },
    labels: [["1.", "2.", "3.", "4.", "5.", "6.", "7."]],
  },
  {
    name: "bullet items pasted into a numbered list become numbered",
    markdown: "1. one\n2. two\n\n---\n\n- x\n- y\n",
    change: (view: EditorView) => {
      const html = copied(view, "x", "y");
      caretAfter(view, "two");
      paste(view, html);
    },
    labels: [["1.", "2.", "3."], ["bullet •", "bullet •"]],
  },
  {
    name: "items dropped at the top of a list renumber it",
    markdown: "1. one\n2. two\n3. three\n\n---\n\n1. a\n2. b\n",
    change: (view: EditorView) => {
      const { doc } = view.state;
      const slice = doc.slice(positionOf(doc, "list_item", 3), positionOf(doc, "list_item", 4) + doc.nodeAt(positionOf(doc, "list_item", 4))!.nodeSize);
      // The transaction a drop makes: the dragged slice put at the drop point, tagged as a drop.
      const at = positionOf(doc, "list_item");
      view.dispatch(view.state.tr.replaceRange(at, at, slice).setMeta("uiEvent", "drop"));
    },
    labels: [["1.", "2.", "3.", "4.", "5."], ["1.", "2."]],
  },
  {
    name: "undoing the removal of the first item renumbers the list again",
    markdown: "1. one\n2. two\n3. three\n",
    change: (view: EditorView) => {
      view.dispatch(removeFirstItem(view));
      undo(view.state, view.dispatch);
    },
    labels: [["1.", "2.", "3."]],
  },
  {
    name: "redoing it numbers the rest from 1 again",
    markdown: "1. one\n2. two\n3. three\n",
    change: (view: EditorView) => {
      view.dispatch(removeFirstItem(view));
      undo(view.state, view.dispatch);
      redo(view.state, view.dispatch);
    },
    labels: [["1.", "2."]],
  },
])("list numbers are right after every kind of change: $name", async ({ markdown, change, labels: expected }) => {
  opened = await openEditor(markdown);
  const view = opened.editor.view();
  change(view);
  expect(labels(view.state.doc)).toEqual(expected);
  const drawn = [...opened.root.querySelectorAll(".milkdown-list-item-block .label")].map((label) => label.textContent);
  expect(drawn.filter((text) => /\d/.test(text ?? ""))).toEqual(expected.flat().filter((label) => /\d/.test(label)));
});
