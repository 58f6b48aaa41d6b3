/** Opens a formatted editor on a document in a fresh element, for the editor's tests. */
import { afterAll, beforeAll } from "vitest";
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
