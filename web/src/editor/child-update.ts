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
 * block (widgets between blocks at most), a block the view drew undecorated,
 * undamaged and for the same node needs nothing, so the blocks before and
 * after the change are found by identity and left alone, and the view's
 * updater does the rest exactly as it would have, over the changed range
 * alone. Anything else (decorations on or inside blocks, marks on blocks, a
 * composition, damage to the document's own child list) leaves the whole
 * update to the view.
 */
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Decoration, DecorationSource, EditorView } from "@milkdown/kit/prose/view";
// The hooks come from this program's patch to the view (patches/prosemirror-view+*.patch).
import { setChildUpdateHooks } from "prosemirror-view";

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

/** The view's own classes, handed over by the view with each call. */
export interface ViewInternals {
  ViewTreeUpdater: new (top: Desc, lock: globalThis.Node | null, view: EditorView) => Updater;
  NodeViewDesc: abstract new (...args: never[]) => object;
  WidgetViewDesc: abstract new (...args: never[]) => object;
  DecorationSet: { empty: DecorationSource };
}

/**
 * Turns the ranged update off, so the tests can compare it with the view's own, and counts the
 * updates it made, and those of them that found their range without scanning the descs.
 */
export const childUpdate = { ranged: true, handled: 0, unscanned: 0 };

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

/** Whether `desc` draws `node` as the view would leave it with no decorations: for that node object, undamaged and undecorated. */
function drawnAsIs(desc: Desc, node: ProseNode, empty: DecorationSource): boolean {
  return desc.node === node && !desc.damage && !desc.outerDeco.length && desc.innerDeco === empty;
}

/** Where the view's updater runs: the blocks and descs between the kept head and tail, and the pairs made from the end. */
interface Range {
  headIndex: number;
  headDesc: number;
  /** The offset of the first block after the head, and the number of widgets placed before it. */
  offset: number;
  placed: number;
  tailIndex: number;
  tailDesc: number;
  chainIndex: number;
  chainDesc: number;
}

/**
 * What the last ranged update left, when it left each block of `doc` drawn by
 * the desc at its index, for the same node object, undamaged and undecorated,
 * with no widget between: `damaged` are the blocks damaged since.
 */
interface InLine {
  doc: ProseNode;
  damaged: Desc[];
}
const inLine = new WeakMap<Desc, InLine>();

/** Called by the view as `desc` is damaged: notes the document block it sits in. */
export function noteDamage(desc: Desc): void {
  let block = desc;
  while (block.parent?.parent) block = block.parent;
  if (block.parent) inLine.get(block.parent)?.damaged.push(block);
}

/**
 * The range for `nodes` found by scanning the descs: from the end, the view
 * pairs blocks with their descs by identity (skipping widgets), and keeps those
 * pairs for their own blocks. The pairs up to the first changed block, widget
 * desc or widget from the end are the kept tail: a block needs nothing when
 * drawn for the same node, undamaged and undecorated, as it is drawn now. From
 * the start, the head is the blocks the view would find at their place, with
 * the widgets it would keep between them, up to the change or the pairs made
 * from the end. Null when the view must do the update.
 */
function scannedRange(desc: Desc, nodes: readonly ProseNode[], size: number, widgets: WidgetDeco[], lib: ViewInternals): Range | null {
  const children = desc.children;
  const count = nodes.length;
  const empty = lib.DecorationSet.empty;
  const { NodeViewDesc, WidgetViewDesc } = lib;
  const lastWidget = widgets.length ? widgets[widgets.length - 1].to : -1;
  let chainIndex = count,
    chainDesc = children.length,
    tailIndex = count,
    tailDesc = children.length,
    tailStart = size,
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
      return null;
    }
    chainIndex--;
    chainDesc = d;
    if (inTail && drawnAsIs(child, node, empty) && tailStart - node.nodeSize >= lastWidget) {
      tailIndex = chainIndex;
      tailDesc = d;
      tailStart -= node.nodeSize;
    } else {
      inTail = false;
    }
  }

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
    if (!drawnAsIs(child, node, empty)) break;
    offset += node.nodeSize;
    headIndex++;
    headDesc++;
  }
  return { headIndex, headDesc, offset, placed, tailIndex, tailDesc, chainIndex, chainDesc };
}

/**
 * The same range as `scannedRange` finds, read off the blocks of the last
 * ranged update instead of the descs: each desc still draws the block at its
 * index there, so comparing the blocks tells which descs the new ones match,
 * and only the damaged ones need a look. Reading thousands of descs costs far
 * more than comparing two lists. Null when it cannot tell.
 */
function rangeSince(last: InLine, children: readonly Desc[], nodes: readonly ProseNode[]): Range | null {
  const before = last.doc.content.content;
  const count = nodes.length;
  if (children.length !== before.length) return null;
  // The blocks the same at both ends, and so drawn by the descs there.
  const shorter = Math.min(count, before.length);
  let same = 0;
  while (same < shorter && nodes[same] === before[same]) same++;
  let sameAtEnd = 0;
  while (sameAtEnd < shorter && nodes[count - 1 - sameAtEnd] === before[before.length - 1 - sameAtEnd]) sameAtEnd++;
  // Damaged descs are left out of the kept ends; the pairs from the end take no note of damage.
  let firstDamaged = children.length;
  let lastDamaged = -1;
  for (const block of last.damaged) {
    const index = children.indexOf(block);
    if (index < 0) return null;
    firstDamaged = Math.min(firstDamaged, index);
    lastDamaged = Math.max(lastDamaged, index);
  }
  const chainIndex = count - sameAtEnd;
  const tailIndex = count - Math.min(sameAtEnd, children.length - 1 - lastDamaged);
  const shift = children.length - count;
  const headIndex = Math.min(same, firstDamaged, tailIndex, chainIndex, chainIndex + shift);
  let offset = 0;
  for (let i = 0; i < headIndex; i++) offset += nodes[i].nodeSize;
  return { headIndex, headDesc: headIndex, offset, placed: 0, tailIndex, tailDesc: tailIndex + shift, chainIndex, chainDesc: chainIndex + shift };
}

/**
 * Updates the document desc's children for its (already set) node and inner
 * decorations when that can be done over the changed range alone; false
 * leaves the update to the view.
 */
export function updateDocumentChildren(desc: Desc, view: EditorView, pos: number, lib: ViewInternals): boolean {
  // Only the document has thousands of children.
  if (desc.parent) return false;
  const last = inLine.get(desc);
  inLine.delete(desc);
  const children = desc.children;
  // A first drawing has nothing to keep.
  if (!childUpdate.ranged || view.composing || desc.damage & ~1 || !children.length) return false;
  const doc = desc.node!;
  if (doc.inlineContent) return false;
  const widgets = widgetsBetweenBlocks(desc.innerDeco, doc);
  if (!widgets) return false;
  const content = doc.content;
  const nodes = content.content;
  const empty = lib.DecorationSet.empty;
  const { NodeViewDesc, WidgetViewDesc } = lib;
  const found = last && !widgets.length ? rangeSince(last, children, nodes) : null;
  const range = found ?? scannedRange(desc, nodes, content.size, widgets, lib);
  if (!range) return false;
  const { headIndex, headDesc, tailIndex, tailDesc, chainIndex, chainDesc } = range;
  let { offset, placed } = range;

  // The changed range must be blocks without marks and descs of blocks and widgets only.
  for (let i = headIndex; i < tailIndex; i++) if (nodes[i].marks.length) return false;
  for (let d = headDesc; d < tailDesc; d++) {
    if (!(children[d] instanceof NodeViewDesc) && !(children[d] instanceof WidgetViewDesc)) return false;
  }
  childUpdate.handled++;
  if (found) childUpdate.unscanned++;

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

  // The kept ends are in line already; with the updated blocks in line too, the next update can skip the scan.
  if (!widgets.length && firstKept - headDesc === tailIndex - headIndex) {
    let d = headDesc;
    while (d < firstKept && drawnAsIs(children[d], nodes[headIndex + d - headDesc], empty)) d++;
    if (d === firstKept) inLine.set(desc, { doc, damaged: [] });
  }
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

/** Makes the view call this module's update and damage note; called once, before any view is made. */
export function installRangedChildUpdate(): void {
  setChildUpdateHooks({
    updateChildren: (desc, view, pos, internals) => updateDocumentChildren(desc, view, pos, internals as unknown as ViewInternals),
    noteDamage,
  });
}
