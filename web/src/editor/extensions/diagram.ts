/**
 * Diagram blocks: mermaid fences shown as drawn diagrams that a click turns
 * back into editable source. The Markdown always keeps the fence.
 */
import { $command, $node, $prose, $remark, $view } from "@milkdown/kit/utils";
import { NodeSelection, Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView, NodeView } from "@milkdown/kit/prose/view";
import { holdEdit } from "../held-edits";
import { insertBlockWithParagraph } from "./insert-block";
import { drawInFrame } from "./diagram-frame";

/** Source of a newly inserted diagram. */
export const defaultDiagramSource = "flowchart LR\n    A[Start] --> B[Next]";

/** Window event that asks every diagram to redraw in the current palette. */
export const diagramPaperEvent = "corvel-diagram-paper";

/** Diagram renders in progress in the page. */
export const pendingDiagramRenders = new Set<Promise<void>>();

const fallbackErrorText = "This diagram could not be drawn.";
const commitDelayMs = 250;
const maxErrorLength = 240;

/** True when the fence language, trimmed and lower-cased, is "mermaid". */
export function isMermaidLanguage(language: unknown): boolean {
  return typeof language === "string" && language.trim().toLowerCase() === "mermaid";
}

interface MdNode {
  type: string;
  lang?: string | null;
  value?: string | null;
  children?: MdNode[];
}

/** Replaces every mermaid code node of a Markdown tree, at any depth, with a "mermaid" node. */
export function mermaidTransform(node: MdNode): void {
  if (!node.children) return;
  for (const child of node.children) mermaidTransform(child);
  node.children = node.children.map((child) =>
    child.type === "code" && isMermaidLanguage(child.lang)
      ? { type: "mermaid", lang: child.lang || "mermaid", value: child.value ?? "" }
      : child,
  );
}

/** Markdown plugin "remark-mermaid". */
export const remarkMermaid = $remark("remark-mermaid", () => () => (tree: unknown) => {
  mermaidTransform(tree as MdNode);
});

/** The `mermaid` node: an atomic block holding the diagram source and the fence language. */
export const mermaidNode = $node("mermaid", () => ({
  group: "block",
  atom: true,
  selectable: true,
  draggable: false,
  attrs: { value: { default: "" }, lang: { default: "mermaid" } },
  parseDOM: [
    {
      tag: "div[data-mermaid]",
      getAttrs: (dom) => {
        const element = dom as HTMLElement;
        return {
          value: element.getAttribute("data-source") ?? "",
          lang: element.getAttribute("data-lang") || "mermaid",
        };
      },
    },
  ],
  toDOM: (node) => [
    "div",
    { class: "mermaid-block", "data-mermaid": "true", "data-source": node.attrs.value, "data-lang": node.attrs.lang },
  ],
  parseMarkdown: {
    match: (node) => node.type === "mermaid",
    runner: (state, node, type) => {
      state.addNode(type, { value: (node.value as string) ?? "", lang: (node.lang as string) || "mermaid" });
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === "mermaid",
    runner: (state, node) => {
      state.addNode("code", undefined, node.attrs.value, { lang: node.attrs.lang || "mermaid" });
    },
  },
}));

/** The mermaid theme name to draw with now. */
export function diagramTheme(): "default" | "dark" {
  const root = document.documentElement;
  const printing = typeof window.matchMedia === "function" && window.matchMedia("print").matches;
  if (printing || root.getAttribute("data-diagram-paper") === "true") return "default";
  return root.getAttribute("data-theme") === "dark" ? "dark" : "default";
}

/** The note shown for a failed draw: first non-blank line of the message, without "Error:", at most 240 characters. */
export function diagramErrorText(failure: unknown): string {
  const message = failure instanceof Error ? failure.message : fallbackErrorText;
  const line = message.split(/\r?\n/).find((entry) => entry.trim() !== "");
  if (line === undefined) return fallbackErrorText;
  return line.replace(/^\s*Error:\s*/, "").slice(0, maxErrorLength);
}

/** The render counter of one diagram view; only the draw holding its current value may write. */
export interface RenderCounter {
  value: number;
}

function showNote(figure: HTMLElement, text: string): void {
  const note = document.createElement("p");
  note.className = "mermaid-note";
  note.textContent = text;
  figure.replaceChildren(note);
}

// Each diagram carries its own style sheet; kept in a shadow root, it restyles that diagram
// alone instead of the whole editor.
const drawingStyle = "<style>svg{display:block;max-width:100%;height:auto}</style>";

function showDrawing(figure: HTMLElement, svg: string): void {
  const drawing = document.createElement("div");
  drawing.className = "mermaid-drawing";
  // Mermaid's strict security level already sanitises its own output.
  drawing.attachShadow({ mode: "open" }).innerHTML = drawingStyle + svg;
  figure.replaceChildren(drawing);
}

/** Draws `source` into `figure` unless a newer draw of the same view has started meanwhile. */
export function renderDiagram(figure: HTMLElement, source: string, counter: RenderCounter, ticket: number): Promise<void> {
  const text = source.trim();
  figure.classList.remove("mermaid-error");
  if (text === "") {
    showNote(figure, "Empty diagram");
    return Promise.resolve();
  }
  const render = (async () => {
    try {
      const id = `corvelmermaid${ticket}${Math.random().toString(36).slice(2)}`;
      const drawn = await drawInFrame({ id, text, theme: diagramTheme() });
      if ("error" in drawn) throw drawn.error === null ? null : new Error(drawn.error);
      if (counter.value !== ticket) return;
      figure.classList.remove("mermaid-error");
      showDrawing(figure, drawn.svg);
    } catch (failure) {
      if (counter.value !== ticket) return;
      figure.classList.add("mermaid-error");
      showNote(figure, diagramErrorText(failure));
    }
  })();
  pendingDiagramRenders.add(render);
  void render.finally(() => pendingDiagramRenders.delete(render));
  return render;
}

/** A node view that shows the drawn diagram and, while selected, a text area with its source. */
export class MermaidView implements NodeView {
  readonly dom: HTMLElement;
  private readonly figure: HTMLElement;
  private readonly source: HTMLTextAreaElement;
  private readonly counter: RenderCounter = { value: 0 };
  private readonly printQuery: MediaQueryList | null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private release: (() => void) | null = null;
  private node: ProseNode;

  constructor(
    node: ProseNode,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.node = node;
    this.dom = document.createElement("div");
    this.dom.className = "mermaid-block";
    this.dom.setAttribute("data-mermaid", "true");
    this.figure = document.createElement("div");
    this.figure.className = "mermaid-figure";
    this.source = document.createElement("textarea");
    this.source.className = "mermaid-source";
    this.source.setAttribute("aria-label", "Diagram source");
    this.source.spellcheck = false;
    this.source.value = node.attrs.value as string;
    this.dom.append(this.figure, this.source);
    this.source.addEventListener("input", this.onInput);
    this.source.addEventListener("blur", this.onBlur);
    this.printQuery = typeof window.matchMedia === "function" ? window.matchMedia("print") : null;
    this.printQuery?.addEventListener("change", this.redraw);
    window.addEventListener(diagramPaperEvent, this.redraw);
    this.redraw();
  }

  private readonly redraw = () => {
    this.counter.value += 1;
    void renderDiagram(this.figure, this.node.attrs.value as string, this.counter, this.counter.value);
  };

  private readonly onInput = () => {
    this.cancelPendingCommit();
    this.timer = setTimeout(() => this.commit(true), commitDelayMs);
    // A save, a close or a tear-down before the timer fires commits at once.
    this.release = holdEdit(() => this.commit(true));
  };

  private readonly onBlur = () => this.commit(false);

  private cancelPendingCommit(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.release?.();
    this.release = null;
  }

  private get editing(): boolean {
    return this.dom.getAttribute("data-editing") === "true";
  }

  private commit(reselect: boolean): void {
    this.cancelPendingCommit();
    const pos = this.getPos();
    if (pos === undefined) return;
    const text = this.source.value;
    if (text === this.node.attrs.value) return;
    const tr = this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, value: text });
    if (reselect) tr.setSelection(NodeSelection.create(tr.doc, pos));
    this.view.dispatch(tr);
  }

  update(node: ProseNode): boolean {
    if (node.type !== this.node.type) return false;
    const changed = node.attrs.value !== this.node.attrs.value;
    this.node = node;
    if (document.activeElement !== this.source && this.source.value !== node.attrs.value) {
      this.source.value = node.attrs.value as string;
    }
    if (changed && !this.editing) this.redraw();
    return true;
  }

  selectNode(): void {
    this.dom.setAttribute("data-editing", "true");
    this.source.focus();
    // A click selects the node before the editor finishes its own mouse handling and takes the focus back.
    requestAnimationFrame(() => {
      if (this.editing && document.activeElement !== this.source) this.source.focus();
    });
  }

  deselectNode(): void {
    this.commit(false);
    this.dom.setAttribute("data-editing", "false");
    this.redraw();
  }

  stopEvent(event: Event): boolean {
    return this.editing && event.target instanceof Node && this.source.contains(event.target);
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.cancelPendingCommit();
    this.source.removeEventListener("input", this.onInput);
    this.source.removeEventListener("blur", this.onBlur);
    this.printQuery?.removeEventListener("change", this.redraw);
    window.removeEventListener(diagramPaperEvent, this.redraw);
    this.counter.value += 1;
  }
}

/** Node view `mermaidView`. */
export const mermaidView = $view(mermaidNode, () => (node, view, getPos) => new MermaidView(node, view, getPos));

/** A mermaid code block waiting to become a diagram. */
interface PendingFence {
  pos: number;
  node: ProseNode;
}

/**
 * Finds the mermaid code blocks between `from` and `to` (at any depth) that the
 * selection does not lie inside.
 */
function pendingFences(doc: ProseNode, ranges: readonly [number, number][], selection: { from: number; to: number }): PendingFence[] {
  const found = new Map<number, ProseNode>();
  for (const [from, to] of ranges) {
    doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, pos) => {
      if (node.type.name === "code_block") {
        const inside = selection.from > pos && selection.to < pos + node.nodeSize;
        if (isMermaidLanguage(node.attrs.language) && !inside) found.set(pos, node);
        return false;
      }
      // Text blocks and atoms cannot hold code blocks; skipping them keeps the walk to the block tree.
      return !node.isTextblock && !node.isAtom;
    });
  }
  return [...found].map(([pos, node]) => ({ pos, node })).sort((a, b) => a.pos - b.pos);
}

const fenceConversionKey = new PluginKey("mermaidFenceConversion");

/** Editor plugin `mermaidFenceConversion`: a mermaid code block becomes a diagram once the cursor is outside it. */
export const mermaidFenceConversion = $prose((ctx) => {
  return new Plugin({
    key: fenceConversionKey,
    appendTransaction: (transactions, old, state) => {
      // Only a changed stretch of the document, or the block the cursor has just left, can hold a
      // fence to convert; every other mermaid block was converted after an earlier transaction.
      let ranges: [number, number][] = [[old.selection.from, old.selection.to]];
      for (const tr of transactions) {
        for (const map of tr.mapping.maps) {
          ranges = ranges.map(([from, to]) => [map.map(from, -1), map.map(to, 1)]);
          map.forEach((_oldStart, _oldEnd, newStart, newEnd) => ranges.push([newStart, newEnd]));
        }
      }
      ranges = ranges.map(([from, to]) => [from - 1, to + 1]);
      const fences = pendingFences(state.doc, ranges, state.selection);
      if (fences.length === 0) return null;
      const mermaidType = mermaidNode.type(ctx);
      const tr = state.tr;
      for (const { pos, node } of fences.reverse()) {
        tr.replaceWith(
          pos,
          pos + node.nodeSize,
          mermaidType.create({ value: node.textContent, lang: (node.attrs.language as string) || "mermaid" }),
        );
      }
      return tr;
    },
  });
});

/** `InsertMermaid`: puts a new diagram with the default source at the selection, followed by an empty paragraph. */
export const insertMermaidCommand = $command("InsertMermaid", (ctx) => () =>
  insertBlockWithParagraph(() => mermaidNode.type(ctx).create({ value: defaultDiagramSource, lang: "mermaid" })),
);

/** Switches diagrams to the paper palette; resolves, once they are redrawn, with the undo. */
export async function prepareDiagramPaper(): Promise<() => void> {
  const root = document.documentElement;
  if (root.getAttribute("data-theme") !== "dark") return () => {};
  root.setAttribute("data-diagram-paper", "true");
  window.dispatchEvent(new Event(diagramPaperEvent));
  await Promise.allSettled([...pendingDiagramRenders]);
  let done = false;
  const undo = () => {
    if (done) return;
    done = true;
    window.removeEventListener("afterprint", undo);
    root.removeAttribute("data-diagram-paper");
    window.dispatchEvent(new Event(diagramPaperEvent));
  };
  window.addEventListener("afterprint", undo);
  return undo;
}

/** Everything the editor registers for diagrams, in registration order. */
export const diagramExtension = [remarkMermaid, mermaidNode, mermaidView, mermaidFenceConversion, insertMermaidCommand].flat();
