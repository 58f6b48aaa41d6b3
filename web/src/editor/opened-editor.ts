/** Opens a formatted editor on a document in a fresh element, for the editor's tests. */
import { afterAll, afterEach, beforeAll } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { makeFormattedEditor, type FormattedEditor } from "./formatted-editor";

export interface OpenedEditor {
  editor: FormattedEditor;
  root: HTMLElement;
  close(): Promise<void>;
}

export async function openEditor(markdown: string): Promise<OpenedEditor> {
  const root = document.createElement("div");
  document.body.append(root);
  const editor = makeFormattedEditor({ root, markdown, theme: "light", documentPath: () => null });
  await editor.start();
  return {
    editor,
    root,
    close: async () => {
      await editor.destroy();
      root.remove();
    },
  };
}

/** One editor on `markdown` shared by a test file: opened before its first test, closed after its last. */
export function openForAllTests(markdown: string): OpenedEditor {
  const shared = {} as OpenedEditor;
  beforeAll(async () => {
    Object.assign(shared, await openEditor(markdown));
  });
  afterAll(() => shared.close());
  return shared;
}

/** Opens editors for the tests of a file, each closed after the test that opened it. */
export function editorPerTest(): (markdown: string) => Promise<OpenedEditor> {
  let opened: OpenedEditor | null = null;
  afterEach(async () => {
    await opened?.close();
    opened = null;
  });
  return async (markdown) => (opened = await openEditor(markdown));
}

/** The span of the first text `word` in the document. */
export function spanOf(doc: ProseNode, word: string): [number, number] {
  let span: [number, number] | null = null;
  doc.descendants((node, pos) => {
    if (span || !node.isText) return !span;
    const at = node.text!.indexOf(word);
    if (at >= 0) span = [pos + at, pos + at + word.length];
    return false;
  });
  if (!span) throw new Error(`No text ${word}`);
  return span;
}

/** The position just after the first `marker` in a text block (its text nodes joined). */
export function positionAfter(doc: ProseNode, marker: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found >= 0) return false;
    if (!node.isTextblock) return true;
    const text = node.textBetween(0, node.content.size, undefined, "\uFFFC");
    const at = text.indexOf(marker);
    if (at >= 0) found = pos + 1 + at + marker.length;
    return false;
  });
  if (found < 0) throw new Error(`No text block holds ${marker}`);
  return found;
}
