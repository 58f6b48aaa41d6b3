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
    // The library's own pass after the view exists finds nothing left to change.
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
