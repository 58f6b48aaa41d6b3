import { afterEach, expect, test, vi } from "vitest";
import { unified } from "unified";
import { parserCtx } from "@milkdown/kit/core";
import { headingIdGenerator } from "@milkdown/kit/preset/commonmark";
import { openEditor, type OpenedEditor } from "./opened-editor";
import { withHeadingIds } from "./heading-ids";
import { layoutSource } from "./source-layout";

let opened: OpenedEditor | null = null;

afterEach(async () => {
  vi.restoreAllMocks();
  await opened?.close();
  opened = null;
});

const body = [
  "# Title",
  "",
  "Text with **strong**, `code`, $x^2$, a [link](https://example.com) and <kbd>Ctrl</kbd>.",
  "",
  "- one",
  "  - two",
  "",
  "1. first",
  "2. second",
  "",
  "> [!NOTE]",
  "> quoted",
  "",
  "| A | B |",
  "| - | - |",
  "| 1 | 2 |",
  "",
  "```js",
  "const a = 1;",
  "```",
  "",
  "$$",
  "y = 2",
  "$$",
  "",
  "Last *words* and __more__.",
  "",
].join("\n");

async function open(markdown: string) {
  const parse = vi.spyOn(Object.getPrototypeOf(unified()), "parse");
  opened = await openEditor(markdown);
  return parse.mock.calls.length;
}

test.each([
  ["blocks with blank lines between them", body, 1],
  ["front matter, shown as a code block", `---\ntitle: x\n---\n${body}`, 2],
  ["blank lines before the first block and several between blocks", `\n\n${body.replace("# Title\n\n", "# Title\n\n\n\n")}`, 1],
])("%s: the parses on open", async (_name, markdown, parses) => {
  expect(await open(markdown)).toBe(parses);
  expect(opened!.editor.markdown()).toBe(markdown);
});

test("the document made from the layout's parse is the one a fresh parse of the editor's text makes", async () => {
  await open(`\n\n${body.replace("# Title\n\n", "# Title\n\n\n\n")}`);
  opened!.editor.crepe.editor.action((ctx) => {
    const fresh = withHeadingIds(ctx.get(parserCtx)(layoutSource(`\n\n${body.replace("# Title\n\n", "# Title\n\n\n\n")}`).layout.editorText), ctx.get(headingIdGenerator.key));
    expect(fresh.toJSON()).toEqual(opened!.editor.view().state.doc.toJSON());
  });
});
