import { afterEach, describe, expect, test } from "vitest";
import { editorPerTest } from "./opened-editor";
import { prepareBlocksForPaper, shortBlockLines } from "./paper-blocks";

const open = editorPerTest();

const longCode = Array.from({ length: shortBlockLines + 1 }, (_, i) => `let n${i} = ${i};`).join("\n");
const markdown = [
  "Intro.",
  "```ts\nconst greeting = (name: string) => `Hello, ${name}`;\n```",
  "$$\na^2 + b^2 = c^2\n$$",
  "```\n" + longCode + "\n```",
  "```latex\n\\frac{1}{2}\n```",
  "",
].join("\n\n");

const copies = (root: HTMLElement) =>
  [...root.querySelectorAll(".milkdown-code-block")].map((block) => [...block.querySelectorAll(":scope > .paper-copy")]);

afterEach(() => {
  window.dispatchEvent(new Event("afterprint"));
});

describe("printed copies of code and math blocks", () => {
  test("code prints as its text in highlighted pieces, math as the drawn formula, whether or not the block was built", async () => {
    const { root } = await open(markdown);
    // In this page nothing comes into view: every block is the library's stand-in.
    expect(root.querySelector(".cm-editor")).toBeNull();
    await prepareBlocksForPaper();
    const [code, math, plain, fence] = copies(root).map((found) => {
      expect(found).toHaveLength(1);
      return found[0];
    });

    expect(code.matches("pre.paper-code.paper-short")).toBe(true);
    expect(code.textContent).toBe("const greeting = (name: string) => `Hello, ${name}`;");
    expect(code.querySelector("span[class]")?.textContent).toBe("const");

    expect(math.matches(".paper-math")).toBe(true);
    expect(math.querySelector(".katex-display")).not.toBeNull();
    expect(math.textContent).toBe("a2+b2=c2");

    // No language: the text alone; longer than a short block: free to break between lines.
    expect(plain.textContent).toBe(longCode);
    expect(plain.querySelector("span")).toBeNull();
    expect(plain.classList.contains("paper-short")).toBe(false);

    // A fence marked latex is code the writer keeps as code.
    expect(fence.matches(".paper-code")).toBe(true);
    expect(fence.textContent).toBe("\\frac{1}{2}");
  });

  test("beforeprint draws the copies, afterprint removes them, and a changed block gets a new copy", async () => {
    const { root, editor } = await open(markdown);
    window.dispatchEvent(new Event("beforeprint"));
    expect(copies(root).map((found) => found.length)).toEqual([1, 1, 1, 1]);
    window.dispatchEvent(new Event("beforeprint"));
    expect(copies(root).map((found) => found.length)).toEqual([1, 1, 1, 1]);

    const view = editor.view();
    let at = -1;
    view.state.doc.forEach((node, offset) => {
      if (at < 0 && node.type.name === "code_block") at = offset + 1;
    });
    view.dispatch(view.state.tr.insertText("// first\n", at));
    window.dispatchEvent(new Event("beforeprint"));
    expect(copies(root)[0].map((copy) => copy.textContent?.split("\n")[0])).toEqual(["// first"]);

    window.dispatchEvent(new Event("afterprint"));
    expect(root.querySelector(".paper-copy")).toBeNull();
    // The editor's document is untouched by the copies.
    expect(editor.markdown()).toContain("// first\nconst greeting");
  });
});
