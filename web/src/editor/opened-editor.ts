/** Opens a formatted editor on a document in a fresh element, for the editor's tests. */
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
