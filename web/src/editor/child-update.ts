/**
 * Updates the document's blocks over the range that changed.
 *
 * The view's own updater visits every block of the document on each update,
 * even when one character was typed into one paragraph, and its visit builds
 * the decorations of each block anew. A long document has thousands of blocks
 * (every blank line kept from the text is an empty paragraph), so that visit
 * was the largest part of a key's cost.
 *
 * Unchanged blocks keep the same node objects. When the decorations reach no
 * block (widgets between blocks at most, such as the drawn caret's), a block
 * the view drew undecorated, undamaged and for the same node needs nothing, so
 * the blocks before and after the change are found by identity and left
 * alone, and the view's updater does the rest exactly as it would have, over
 * the changed range alone. Anything else (decorations on or inside blocks,
 * marks on blocks, a composition, damage to the document's own child list)
 * leaves the whole update to the view.
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Decoration, DecorationSource, EditorView } from "@milkdown/kit/prose/view";

/** The parts of the view's tree descriptions this update reads and writes. */
interface Desc {
  parent: Desc | undefined;
  children: Desc[];
  dom: globalThis.Node;
  contentDOM: HTMLElement | null;
  damage: number;
  node?: ProseNode;
  widget?: WidgetDeco;
  outerDeco: readonly Decoration[];
  innerDeco: DecorationSource & DecoSource;
  matchesWidget(widget: Decoration): boolean;
}

/** The decoration source methods and fields the view uses internally. */
interface DecoSource {
  locals(node: ProseNode): readonly Decoration[];
  members?: readonly DecoSource[];
  children?: readonly unknown[];
}

interface PreMatch {
  index: number;
  matched: Map<Desc, number>;
  matches: Desc[];
}

interface Updater {
  index: number;
  changed: boolean;
  preMatch: PreMatch;
  placeWidget(widget: Decoration, view: EditorView, pos: number): void;
  findNodeMatch(node: ProseNode, outerDeco: readonly Decoration[], innerDeco: DecorationSource, index: number): boolean;
  updateNextNode(
    node: ProseNode,
    outerDeco: readonly Decoration[],
    innerDeco: DecorationSource,
    view: EditorView,
    index: number,
    pos: number,
  ): boolean;
  addNode(node: ProseNode, outerDeco: readonly Decoration[], innerDeco: DecorationSource, view: EditorView, pos: number): void;
  destroyRest(): void;
}

/** The view's own classes, handed over by the module that defines them. */
export interface ViewInternals {
  ViewTreeUpdater: new (top: Desc, lock: globalThis.Node | null, view: EditorView) => Updater;
  NodeViewDesc: abstract new (...args: never[]) => object;
  WidgetViewDesc: abstract new (...args: never[]) => object;
  DecorationSet: { empty: DecorationSource };
}

/** Turns the ranged update off, so the tests can compare it with the view's own, and counts the updates it made. */
export const childUpdate = { ranged: true, handled: 0 };

type WidgetDeco = Decoration & { widget: boolean; type: { side: number; spec: { marks?: readonly unknown[] }; toDOM: unknown } };

const noDecorations: readonly Decoration[] = [];

/** The widgets between the document's blocks, in the order the view places them; null when any decoration reaches a block. */
function widgetsBetweenBlocks(deco: DecorationSource & DecoSource, doc: ProseNode): WidgetDeco[] | null {
  for (const member of deco.members ?? [deco]) if (!Array.isArray(member.children) || member.children.length) return null;
  const widgets = deco.locals(doc) as WidgetDeco[];
  for (const widget of widgets) if (!widget.widget || widget.type.spec.marks) return null;
  // At one place, the view places widgets by side, keeping their order otherwise.
  for (let i = 1; i < widgets.length; i++) {
    if (widgets[i].to === widgets[i - 1].to) return widgets.slice().sort((a, b) => a.to - b.to || a.type.side - b.type.side);
  }
  return widgets;
}

/** Whether the view would keep `desc` for `widget` as it is. */
function keepsWidget(desc: Desc, widget: WidgetDeco): boolean {
  if (!desc.matchesWidget(widget)) return false;
  const old = desc.widget!;
  return widget === old || !(old.type.toDOM as { parentNode?: unknown }).parentNode;
}

/**
 * Updates the document desc's children for its (already set) node and inner
 * decorations when that can be done over the changed range alone; false
 * leaves the update to the view.
 */
export function updateDocumentChildren(desc: Desc, view: EditorView, pos: number, lib: ViewInternals): boolean {
  const children = desc.children;
  // Only the document has thousands of children; a first drawing has nothing to keep.
  if (!childUpdate.ranged || desc.parent || view.composing || desc.damage & ~1 || !children.length) return false;
  const doc = desc.node!;
  if (doc.inlineContent) return false;
  const widgets = widgetsBetweenBlocks(desc.innerDeco, doc);
  if (!widgets) return false;
  const content = doc.content;
  const nodes = content.content;
  const count = nodes.length;
  const empty = lib.DecorationSet.empty;
  const { NodeViewDesc, WidgetViewDesc } = lib;

  // From the end, the view pairs blocks with their descs by identity (skipping widgets), and
  // keeps those pairs for their own blocks. The pairs up to the first changed block, widget
  // desc or widget from the end are the kept tail: a block needs nothing when drawn for the
  // same node, undamaged and undecorated, as it is drawn now.
  const lastWidget = widgets.length ? widgets[widgets.length - 1].to : -1;
  let chainIndex = count,
    chainDesc = children.length,
    tailIndex = count,
    tailDesc = children.length,
    tailStart = content.size,
    inTail = true;
  for (let d = children.length; d > 0 && chainIndex > 0; ) {
    const child = children[--d];
    const node = nodes[chainIndex - 1];
    if (child.node !== node) {
      if (child instanceof WidgetViewDesc) {
        inTail = false;
        continue;
      }
      if (child instanceof NodeViewDesc) break;
      return false;
    }
    chainIndex--;
    chainDesc = d;
    if (inTail && !child.damage && !child.outerDeco.length && child.innerDeco === empty && tailStart - node.nodeSize >= lastWidget) {
      tailIndex = chainIndex;
      tailDesc = d;
      tailStart -= node.nodeSize;
    } else {
      inTail = false;
    }
  }

  // From the start, the blocks the view would find at their place, and the widgets it
  // would keep between them, up to the change or the pairs made from the end.
  let headIndex = 0,
    headDesc = 0,
    offset = 0,
    placed = 0;
  for (;;) {
    if (placed < widgets.length && widgets[placed].to === offset) {
      let at = headDesc,
        next = placed;
      while (next < widgets.length && widgets[next].to === offset && at < tailDesc && keepsWidget(children[at], widgets[next])) {
        at++;
        next++;
      }
      if (next < widgets.length && widgets[next].to === offset) break;
      headDesc = at;
      placed = next;
    }
    if (headIndex >= tailIndex || headIndex >= chainIndex || headDesc >= chainDesc) break;
    const child = children[headDesc];
    const node = nodes[headIndex];
    if (child.node !== node || child.damage || child.outerDeco.length || child.innerDeco !== empty) break;
    offset += node.nodeSize;
    headIndex++;
    headDesc++;
  }

  // The changed range must be blocks without marks and descs of blocks and widgets only.
  for (let i = headIndex; i < tailIndex; i++) if (nodes[i].marks.length) return false;
  for (let d = headDesc; d < tailDesc; d++) {
    if (!(children[d] instanceof NodeViewDesc) && !(children[d] instanceof WidgetViewDesc)) return false;
  }
  childUpdate.handled++;

  // Over the changed range, the view's updater as it would run there, with the pairs
  // from the end it would know about; the kept tail is out of its sight.
  const tail = children.splice(tailDesc);
  const updater = new lib.ViewTreeUpdater(desc, null, view);
  updater.index = headDesc;
  const matched = new Map<Desc, number>();
  const matches: Desc[] = [];
  for (let d = chainDesc, i = chainIndex; d < tailDesc; d++) {
    if (!children[d].node) continue;
    matched.set(children[d], i++);
    matches.push(children[d]);
  }
  updater.preMatch = { index: chainIndex, matched, matches };
  for (let i = headIndex; ; i++) {
    while (placed < widgets.length && widgets[placed].to === offset) updater.placeWidget(widgets[placed++], view, pos + offset);
    if (i === tailIndex) break;
    const node = nodes[i];
    if (
      !updater.findNodeMatch(node, noDecorations, empty, i) &&
      !updater.updateNextNode(node, noDecorations, empty, view, i, pos + offset)
    )
      updater.addNode(node, noDecorations, empty, view, pos + offset);
    offset += node.nodeSize;
  }
  updater.destroyRest();
  const firstKept = children.length;
  for (const child of tail) children.push(child);
  if (updater.changed) renderRange(desc, view, headDesc, firstKept);
  return true;
}

/** Puts the DOM of children `from` to `to` between the kept children's DOM, as the view's renderer would. */
function renderRange(desc: Desc, view: EditorView, from: number, to: number): void {
  const parent = desc.contentDOM!;
  const children = desc.children;
  const stop = to < children.length ? children[to].dom : null;
  let dom = from > 0 ? children[from - 1].dom.nextSibling : parent.firstChild;
  let written = false;
  const remove = (node: globalThis.Node) => {
    const next = node.nextSibling;
    parent.removeChild(node);
    written = true;
    return next;
  };
  for (let i = from; i < to; i++) {
    const childDOM = children[i].dom;
    if (childDOM.parentNode === parent) {
      while (childDOM !== dom) dom = remove(dom!);
      dom = dom.nextSibling;
    } else {
      written = true;
      parent.insertBefore(childDOM, dom);
    }
  }
  while (dom && dom !== stop) dom = remove(dom);
  const tracked = view as unknown as { trackWrites: globalThis.Node | null };
  if (written && tracked.trackWrites === parent) tracked.trackWrites = null;
}
