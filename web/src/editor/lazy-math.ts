/**
 * Inline math drawn when it comes near the view. KaTeX builds some forty
 * elements per formula: drawing every formula of a long document at open took
 * about a second and a fifth of the page's elements. Until it is drawn a
 * formula shows its TeX. Paper gets every formula drawn (before printing), and
 * copying is unaffected: the clipboard uses the node's own HTML form, not this view.
 */
import katex from "katex";
import { $prose } from "@milkdown/kit/utils";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView, NodeView } from "@milkdown/kit/prose/view";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

const mathInline = "math_inline";

/** Draws the formulas of one editor as they come near its scrolling area. */
class MathDrawer {
  private readonly waiting = new Map<Element, LazyMath>();
  private observer: IntersectionObserver | null = null;
  private readonly drawAll = () => {
    for (const formula of [...this.waiting.values()]) formula.draw();
  };

  /** Starts watching once the editor is in the page, where its scrolling area can be found. */
  start(view: EditorView): void {
    const win = view.dom.ownerDocument.defaultView;
    win?.addEventListener("beforeprint", this.drawAll);
    // A screen's height ahead, so formulas are drawn before they scroll into sight.
    this.observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) if (entry.isIntersecting) this.waiting.get(entry.target)?.draw();
      },
      { root: scrollingAncestor(view.dom), rootMargin: "100% 0px" },
    );
    for (const element of this.waiting.keys()) this.observer.observe(element);
  }

  stop(view: EditorView): void {
    view.dom.ownerDocument.defaultView?.removeEventListener("beforeprint", this.drawAll);
    this.observer?.disconnect();
    this.waiting.clear();
  }

  watch(formula: LazyMath): void {
    this.waiting.set(formula.dom, formula);
    this.observer?.observe(formula.dom);
  }

  forget(formula: LazyMath): void {
    if (this.waiting.delete(formula.dom)) this.observer?.unobserve(formula.dom);
  }
}

function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(at).overflowY)) return at;
  }
  return null;
}

class LazyMath implements NodeView {
  readonly dom: HTMLElement;
  private drawn = false;

  constructor(
    private node: ProseNode,
    private readonly drawer: MathDrawer,
  ) {
    this.dom = document.createElement("span");
    this.dom.dataset.type = mathInline;
    this.show();
    drawer.watch(this);
  }

  draw(): void {
    this.drawn = true;
    this.drawer.forget(this);
    katex.render(this.node.attrs.value, this.dom, { throwOnError: false });
  }

  private show(): void {
    this.dom.dataset.value = this.node.attrs.value;
    if (this.drawn) this.draw();
    else this.dom.textContent = this.node.attrs.value;
  }

  update(node: ProseNode): boolean {
    if (node.type !== this.node.type) return false;
    const changed = node.attrs.value !== this.node.attrs.value;
    this.node = node;
    if (changed) this.show();
    return true;
  }

  // What is drawn inside is KaTeX's, never text of the document.
  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.drawer.forget(this);
  }
}

const drawers = new WeakMap<EditorView, MathDrawer>();

function drawerFor(view: EditorView): MathDrawer {
  let drawer = drawers.get(view);
  if (!drawer) drawers.set(view, (drawer = new MathDrawer()));
  return drawer;
}

export const lazyMath = $prose(
  () =>
    new Plugin({
      key: new PluginKey("penrill-lazy-math"),
      view(view) {
        const drawer = drawerFor(view);
        drawer.start(view);
        return { destroy: () => drawer.stop(view) };
      },
      props: {
        nodeViews: {
          [mathInline]: (node, view) => new LazyMath(node, drawerFor(view)),
        },
      },
    }),
);
