import { afterEach, expect, test } from "vitest";
import { TextSelection } from "@milkdown/kit/prose/state";
import { openEditor, type OpenedEditor } from "./opened-editor";
import { enterUnbuiltCodeBlock } from "./code-block-arrows";

// A fence may interrupt a paragraph, so no blank line (an empty paragraph in the editor) lies between.
const markdown = ["Before.", "```js", "const a = 1;", "const b = 2;", "```", "After.", ""].join("\n");

let opened: OpenedEditor | null = null;
afterEach(() => opened?.close());

/** Opens the document with the caret in `paragraph`, at its start or end. */
async function caretIn(paragraph: string, at: "start" | "end") {
  opened = await openEditor(markdown);
  const view = opened.editor.view();
  let pos = -1;
  view.state.doc.forEach((node, offset) => {
    if (node.textContent === paragraph) pos = at === "start" ? offset + 1 : offset + 1 + node.content.size;
  });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, pos)));
  return view;
}

// Code blocks stay plain text in this page: nothing ever comes into view.
test.each([
  ["Before.", "end", "right", "Xconst a = 1;"],
  ["After.", "start", "left", "const b = 2;X"],
] as const)("from the %s paragraph's %s, %s goes into the unbuilt code block and a key edits its code", async (paragraph, at, direction, line) => {
  const view = await caretIn(paragraph, at);
  expect(opened!.root.querySelector(".milkdown-code-block .cm-editor")).toBeNull();
  expect(enterUnbuiltCodeBlock(view, direction)).toBe(true);
  expect(view.state.selection.$head.parent.type.name).toBe("code_block");
  view.dispatch(view.state.tr.insertText("X"));
  expect(opened!.editor.markdown()).toBe(markdown.replace(line.replace("X", ""), line));
});

test.each([
  ["Before.", "start", "right", "not at the block's edge"],
  ["Before.", "end", "left", "going away from the code"],
  ["After.", "end", "right", "no code block that way"],
] as const)("from the %s paragraph's %s, %s is left to the editor: %s", async (paragraph, at, direction, _why) => {
  const view = await caretIn(paragraph, at);
  const before = view.state.selection;
  expect(enterUnbuiltCodeBlock(view, direction)).toBe(false);
  expect(view.state.selection.eq(before)).toBe(true);
});
