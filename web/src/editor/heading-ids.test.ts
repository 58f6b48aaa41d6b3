import { afterEach, expect, test, vi } from "vitest";
import { EditorView } from "@milkdown/kit/prose/view";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  await opened?.close();
  opened = null;
});

async function open(markdown: string) {
  opened = await openEditor(markdown);
  return opened.editor.view();
}

const headingIds = () => [...opened!.root.querySelectorAll("h1, h2, h3")].map((h) => h.id);

test("an opened document has its heading ids from the first draw, numbered on repeats, with no transaction to set them", async () => {
  const markdown = ["# Intro", "", "## Same Name", "", "> ## Same Name", "", "- ## Same Name", "", "##", "", "## Other one", ""].join("\n");
  const dispatch = vi.spyOn(EditorView.prototype, "dispatch");
  try {
    await open(markdown);
    expect(headingIds()).toEqual(["intro", "same-name", "same-name-#2", "same-name-#3", "", "other-one"]);
    // Nothing sets them after the first draw.
    expect(dispatch.mock.calls.filter(([tr]) => tr.docChanged)).toEqual([]);
    expect(opened!.editor.markdown()).toBe(markdown);
  } finally {
    dispatch.mockRestore();
  }
});

test("ids follow edits: a new heading with a taken name is numbered", async () => {
  const view = await open("# Title\n\ntext\n");
  const end = view.state.doc.content.size;
  const heading = view.state.schema.nodes.heading.create({ level: 1 }, view.state.schema.text("Title"));
  view.dispatch(view.state.tr.insert(end, heading));
  await new Promise((done) => setTimeout(done, 0));
  expect(headingIds()).toEqual(["title", "title-#2"]);
});

test.each([
  {
    name: "renaming a heading to a taken name numbers it",
    markdown: "# Alpha\n\n# Beta\n\ntext\n",
    edit: (view: EditorView) => view.state.tr.insertText("Alpha", 10, 14),
    ids: ["alpha", "alpha-#2"],
  },
  {
    name: "deleting the first of two same-named headings frees the name",
    markdown: "# Same\n\n# Same\n\ntext\n",
    edit: (view: EditorView) => view.state.tr.delete(0, view.state.doc.child(0).nodeSize),
    ids: ["same"],
  },
  {
    name: "a paragraph made a heading gets its id",
    markdown: "# Same\n\nSame\n",
    edit: (view: EditorView) => view.state.tr.setBlockType(9, 9, view.state.schema.nodes.heading, { level: 2 }),
    ids: ["same", "same-#2"],
  },
])("ids follow edits that touch a heading: $name", async ({ markdown, edit, ids }) => {
  const view = await open(markdown);
  view.dispatch(edit(view));
  expect(headingIds()).toEqual(ids);
});

test("an edit away from every heading leaves the headings alone, without a second transaction", async () => {
  const view = await open("# Same\n\n# Same\n\ntext\n");
  const dispatch = vi.spyOn(view, "dispatch");
  try {
    const end = view.state.doc.content.size - 1;
    view.dispatch(view.state.tr.insertText("x", end));
    expect(dispatch).toHaveBeenCalledTimes(1);
    expect(headingIds()).toEqual(["same", "same-#2"]);
  } finally {
    dispatch.mockRestore();
  }
});
