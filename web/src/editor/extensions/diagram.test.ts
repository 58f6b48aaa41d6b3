import { afterEach, describe, expect, test, vi } from "vitest";
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import {
  diagramErrorText,
  diagramPaperEvent,
  diagramTheme,
  isMermaidLanguage,
  mermaidTransform,
  prepareDiagramPaper,
  renderDiagram,
} from "./diagram";
import { drawInFrame, type DrawResult } from "./diagram-frame";

vi.mock("./diagram-frame", () => ({ drawInFrame: vi.fn() }));

const parse = (text: string) => unified().use(remarkParse).use(remarkGfm).parse(text);

function collect(node: { type: string; children?: unknown[] }, found: unknown[] = []): unknown[] {
  if (node.type === "mermaid" || node.type === "code") found.push(node);
  for (const child of (node.children ?? []) as { type: string }[]) collect(child, found);
  return found;
}

describe("remark-mermaid on parsed trees", () => {
  test.each([
    ["top-level fence", "```mermaid\ngraph TD\n```", [{ type: "mermaid", lang: "mermaid", value: "graph TD" }]],
    ["language in capitals is kept", "```Mermaid\nA\n```", [{ type: "mermaid", lang: "Mermaid", value: "A" }]],
    ["inside a list item", "- item\n\n  ```mermaid\n  A\n  ```", [{ type: "mermaid", lang: "mermaid", value: "A" }]],
    ["inside a quotation", "> ```mermaid\n> A\n> ```", [{ type: "mermaid", lang: "mermaid", value: "A" }]],
    ["empty fence", "```mermaid\n```", [{ type: "mermaid", lang: "mermaid", value: "" }]],
  ])("%s becomes a diagram", (_name, text, expected) => {
    const tree = parse(text);
    mermaidTransform(tree as never);
    expect(collect(tree)).toEqual(expected);
  });

  test("other code stays code", () => {
    const tree = parse("```js\nx\n```\n\n    indented");
    mermaidTransform(tree as never);
    expect(collect(tree).map((node) => (node as { type: string }).type)).toEqual(["code", "code"]);
  });

  test.each([
    ["mermaid", true],
    ["  MERMAID ", true],
    ["mermaidjs", false],
    ["", false],
    [null, false],
  ])("isMermaidLanguage(%j) is %s", (language, expected) => {
    expect(isMermaidLanguage(language)).toBe(expected);
  });
});

describe("diagramErrorText", () => {
  test.each([
    ["first non-blank line without Error:", new Error("\n  \nError: Parse error on line 2:\nmore"), "Parse error on line 2:"],
    ["message kept when no prefix", new Error("Lexical error"), "Lexical error"],
    ["cut to 240 characters", new Error("x".repeat(300)), "x".repeat(240)],
    ["blank message", new Error("  \n "), "This diagram could not be drawn."],
    ["not an error object", "oops", "This diagram could not be drawn."],
  ])("%s", (_name, failure, expected) => {
    expect(diagramErrorText(failure)).toBe(expected);
  });
});

describe("drawing and paper palette", () => {
  afterEach(() => {
    document.documentElement.removeAttribute("data-theme");
    document.documentElement.removeAttribute("data-diagram-paper");
  });

  test("an empty diagram shows its note without the error look and loads nothing", async () => {
    const figure = document.createElement("div");
    figure.classList.add("mermaid-error");
    await renderDiagram(figure, "  \n ", { value: 1 }, 1);
    expect(figure.classList.contains("mermaid-error")).toBe(false);
    expect(figure.innerHTML).toBe('<p class="mermaid-note">Empty diagram</p>');
  });

  test.each<[string, DrawResult, string]>([
    ["a drawn diagram", { svg: '<svg id="d"><style>#d{fill:red}</style></svg>' }, ""],
    ["a failure's first line", { error: "Error: Parse error on line 1:\nmore" }, "Parse error on line 1:"],
    ["a failure that was not an error", { error: null }, "This diagram could not be drawn."],
  ])("the frame's answer shows %s", async (_name, answer, note) => {
    vi.mocked(drawInFrame).mockResolvedValueOnce(answer);
    const figure = document.createElement("div");
    await renderDiagram(figure, "flowchart LR", { value: 1 }, 1);
    expect(figure.classList.contains("mermaid-error")).toBe(note !== "");
    expect(figure.querySelector(".mermaid-note")?.textContent ?? "").toBe(note);
    const drawing = figure.querySelector(".mermaid-drawing");
    // The diagram's own style sheet stays in its shadow root, out of the page's light tree.
    expect(figure.querySelector("svg, style")).toBeNull();
    if ("svg" in answer) expect(drawing?.shadowRoot?.querySelector("#d > style")).not.toBeNull();
    else expect(drawing).toBeNull();
  });

  test("a draw overtaken by a newer one writes nothing", async () => {
    vi.mocked(drawInFrame).mockResolvedValueOnce({ svg: "<svg></svg>" });
    const figure = document.createElement("div");
    figure.textContent = "newer";
    const counter = { value: 2 };
    await renderDiagram(figure, "flowchart LR", counter, 1);
    expect(figure.textContent).toBe("newer");
  });

  test("the theme follows the page and the paper flag", () => {
    expect(diagramTheme()).toBe("default");
    document.documentElement.setAttribute("data-theme", "dark");
    expect(diagramTheme()).toBe("dark");
    document.documentElement.setAttribute("data-diagram-paper", "true");
    expect(diagramTheme()).toBe("default");
  });

  test("prepareDiagramPaper does nothing in the light theme", async () => {
    const listener = vi.fn();
    window.addEventListener(diagramPaperEvent, listener);
    const undo = await prepareDiagramPaper();
    undo();
    window.removeEventListener(diagramPaperEvent, listener);
    expect(listener).not.toHaveBeenCalled();
    expect(document.documentElement.hasAttribute("data-diagram-paper")).toBe(false);
  });

  test("in the dark theme the paper state lasts until the first afterprint", async () => {
    document.documentElement.setAttribute("data-theme", "dark");
    const listener = vi.fn();
    window.addEventListener(diagramPaperEvent, listener);
    const undo = await prepareDiagramPaper();
    expect(document.documentElement.getAttribute("data-diagram-paper")).toBe("true");
    expect(diagramTheme()).toBe("default");
    window.dispatchEvent(new Event("afterprint"));
    window.dispatchEvent(new Event("afterprint"));
    undo();
    window.removeEventListener(diagramPaperEvent, listener);
    expect(document.documentElement.hasAttribute("data-diagram-paper")).toBe(false);
    expect(listener).toHaveBeenCalledTimes(2);
    expect(diagramTheme()).toBe("dark");
  });
});
