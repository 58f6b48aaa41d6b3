import { oneDark } from "@codemirror/theme-one-dark";
import { codeBlockConfig } from "@milkdown/kit/component/code-block";
import { expect, test } from "vitest";
import { makeFormattedEditor } from "./formatted-editor";

test.each([
  ["light", false],
  ["dark", true],
] as const)("code blocks on the %s page take the dark colour theme: %s", async (theme, dark) => {
  const root = document.body.appendChild(document.createElement("div"));
  const editor = makeFormattedEditor({ root, markdown: "```js\nlet a = 1;\n```\n", theme, documentPath: () => null });
  try {
    await editor.start();
    const extensions = editor.crepe.editor.action((ctx) => ctx.get(codeBlockConfig.key).extensions);
    expect(extensions.includes(oneDark)).toBe(dark);
  } finally {
    await editor.destroy();
    root.remove();
  }
});
