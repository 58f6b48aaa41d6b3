/**
 * Code and math blocks as they go on paper. A code block is the library's
 * bare stand-in until it nears the screen and a live code editor (gutter,
 * fold arrows, scrollbar, tools, a math block's source and preview) once it
 * has: neither prints well, and which of them prints would depend on where
 * the document was scrolled. For a print every code block gets a static copy,
 * its text with its syntax colours, and every math block its drawn formula;
 * the print styles show only the copies. They go again after the print.
 */
import katex from "katex";
import { LanguageDescription, defaultHighlightStyle } from "@codemirror/language";
import { languages } from "@codemirror/language-data";
import { highlightCode, type Highlighter } from "@lezer/highlight";
import { $prose } from "@milkdown/kit/utils";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { mathLanguage } from "./latex-fence";

/** The class of a block's printed copy. */
export const paperCopyClass = "paper-copy";

/** Blocks of up to this many lines are kept whole on one page. */
export const shortBlockLines = 12;

// Paper is light in both themes, so code takes the light colours of the code editor.
const highlighter: Highlighter = defaultHighlightStyle;

// A fence the writer marked "latex" stays code on paper, as it stays a fence in the file.
function isMath(node: ProseNode): boolean {
  return node.attrs.language === mathLanguage;
}

function languageOf(node: ProseNode): LanguageDescription | null {
  const name = String(node.attrs.language ?? "").trim();
  return name ? LanguageDescription.matchLanguageName(languages, name) : null;
}

const coloursId = "paper-code-colours";

// The highlight style's rules, which the code editor mounts only while a live one is on the page.
function mountColours(doc: Document): void {
  if (doc.getElementById(coloursId)) return;
  const style = doc.createElement("style");
  style.id = coloursId;
  style.textContent = defaultHighlightStyle.module?.getRules() ?? "";
  doc.head.append(style);
}

/** The code's text as nodes: lines in order, each piece in its highlight class. */
function codeCopy(node: ProseNode): HTMLElement {
  const text = node.textContent;
  const pre = document.createElement("pre");
  const code = pre.appendChild(document.createElement("code"));
  const parser = languageOf(node)?.support?.language.parser;
  if (!parser) {
    code.textContent = text;
  } else {
    highlightCode(
      text,
      parser.parse(text),
      highlighter,
      (piece, classes) => {
        if (!classes) {
          code.append(piece);
          return;
        }
        const span = code.appendChild(document.createElement("span"));
        span.className = classes;
        span.textContent = piece;
      },
      () => code.append("\n"),
    );
  }
  return pre;
}

function mathCopy(node: ProseNode): HTMLElement {
  const figure = document.createElement("div");
  // Drawn alone: the hidden MathML copy carries the TeX source, which would go into the PDF's text.
  katex.render(node.textContent, figure, { displayMode: true, throwOnError: false, output: "html" });
  return figure;
}

/** A block's printed copy. */
export function paperCopy(node: ProseNode): HTMLElement {
  const math = isMath(node) && node.textContent.trim() !== "";
  const copy = math ? mathCopy(node) : codeCopy(node);
  copy.classList.add(paperCopyClass, math ? "paper-math" : "paper-code");
  if (node.textContent.split("\n").length <= shortBlockLines) copy.classList.add("paper-short");
  return copy;
}

/** The printed copies of one editor's code and math blocks. */
class PaperBlocks {
  // The node each block's copy was made from, so an unchanged copy is kept.
  private readonly drawn = new WeakMap<Element, ProseNode>();
  private readonly copies = new Set<HTMLElement>();

  constructor(private readonly view: EditorView) {}

  private blocks(): { node: ProseNode; dom: HTMLElement }[] {
    const found: { node: ProseNode; dom: HTMLElement }[] = [];
    this.view.state.doc.descendants((node, pos) => {
      if (node.type.name !== "code_block") return true;
      const dom = this.view.nodeDOM(pos);
      if (dom instanceof HTMLElement) found.push({ node, dom });
      return false;
    });
    return found;
  }

  /** Loads the syntax of every language the blocks name. */
  async load(): Promise<void> {
    const wanted = new Set<LanguageDescription>();
    for (const { node } of this.blocks()) {
      const language = isMath(node) ? null : languageOf(node);
      if (language && !language.support) wanted.add(language);
    }
    await Promise.allSettled([...wanted].map((language) => language.load()));
  }

  /**
   * Puts a copy in every block that lacks a current one. The block's view
   * owns its children and may have replaced them (the live editor mounts and
   * leaves as the block nears and leaves the screen), so each is checked.
   */
  draw(): void {
    mountColours(this.view.dom.ownerDocument);
    for (const { node, dom } of this.blocks()) {
      const current = dom.querySelector(`:scope > .${paperCopyClass}`);
      if (current && this.drawn.get(dom) === node) continue;
      current?.remove();
      const copy = paperCopy(node);
      dom.append(copy);
      this.copies.add(copy);
      this.drawn.set(dom, node);
    }
  }

  clear(): void {
    for (const copy of this.copies) copy.remove();
    this.copies.clear();
  }
}

const editors = new Set<PaperBlocks>();

/** Draws the printed copies of every editor's blocks, once their languages are loaded. */
export async function prepareBlocksForPaper(): Promise<void> {
  const all = [...editors];
  await Promise.allSettled(all.map((blocks) => blocks.load()));
  for (const blocks of all) blocks.draw();
}

/**
 * Keeps the copies for the time of a print: made at `beforeprint` (with the
 * languages loaded so far, for a print that did not prepare) and removed at
 * `afterprint`.
 */
export const paperBlocks = $prose(
  () =>
    new Plugin({
      key: new PluginKey("penrill-paper-blocks"),
      view(view) {
        const blocks = new PaperBlocks(view);
        const win = view.dom.ownerDocument.defaultView;
        const draw = () => blocks.draw();
        const clear = () => blocks.clear();
        editors.add(blocks);
        win?.addEventListener("beforeprint", draw);
        win?.addEventListener("afterprint", clear);
        return {
          destroy: () => {
            editors.delete(blocks);
            win?.removeEventListener("beforeprint", draw);
            win?.removeEventListener("afterprint", clear);
            blocks.clear();
          },
        };
      },
    }),
);
