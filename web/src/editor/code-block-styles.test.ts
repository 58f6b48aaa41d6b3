import { afterEach, expect, test } from "vitest";
import { openEditor, type OpenedEditor } from "./opened-editor";

let opened: OpenedEditor | null = null;
afterEach(() => opened?.close());

const codeStyles = () =>
  [...document.querySelectorAll("style")].some((style) => style.textContent?.includes(".cm-")) ||
  (document.adoptedStyleSheets ?? []).some((sheet) => [...sheet.cssRules].some((rule) => rule.cssText.includes(".cm-")));

// A style sheet added once the document shows restyles the whole page, so it comes before.
test("the code editors' styles are in the page before any code block is built", async () => {
  expect(codeStyles()).toBe(false);
  opened = await openEditor(["Text.", "```js", "const a = 1;", "```", ""].join("\n"));
  expect(opened.root.querySelector(".milkdown-code-block .cm-editor")).toBeNull();
  expect(codeStyles()).toBe(true);
});
