import { describe, expect, it } from "vitest";
import { Fragment, Schema, Slice, type Node as ProseNode } from "prosemirror-model";
import { EditorState, Plugin, PluginKey, TextSelection, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, EditorView, type NodeView } from "prosemirror-view";
import { childUpdate, installRangedChildUpdate } from "./child-update";

installRangedChildUpdate();

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "inline*", toDOM: () => ["p", 0] },
    heading: { group: "block", content: "inline*", attrs: { level: { default: 1 } }, toDOM: (n) => [`h${n.attrs.level}`, 0] },
    quote: { group: "block", content: "block+", toDOM: () => ["blockquote", 0] },
    rule: { group: "block", toDOM: () => ["hr"] },
    list: { group: "block", content: "item+", toDOM: () => ["ul", 0] },
    item: { content: "paragraph block*", toDOM: () => ["li", 0] },
    text: { group: "inline" },
  },
  marks: { strong: { toDOM: () => ["strong", 0] } },
});
const { paragraph, heading, quote, rule, list, item } = schema.nodes;

/** A small seeded generator, so a failure can be replayed. */
function random(seed: number) {
  let state = seed >>> 0 || 1;
  const next = () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
  return { next, int: (n: number) => Math.floor(next() * n), pick: <T>(list: readonly T[]) => list[Math.floor(next() * list.length)] };
}
type Random = ReturnType<typeof random>;

const words = ["alpha", "beta ", "", "gamma delta", "x", "long words here"];

function block(rng: Random, depth = 0): ProseNode {
  const roll = rng.int(depth ? 6 : 9);
  const text = rng.pick(words);
  if (roll < 3) return paragraph.create(null, text ? schema.text(text) : null);
  if (roll < 4) return heading.create({ level: 1 + rng.int(3) }, schema.text(text || "title"));
  if (roll < 5) return paragraph.create(null, [schema.text("a "), schema.text("bold", [schema.marks.strong.create()]), schema.text(" b")]);
  if (roll < 6) return rule.create();
  if (roll < 7) return quote.create(null, [block(rng, depth + 1), block(rng, depth + 1)]);
  if (roll < 8) return list.create(null, [item.create(null, paragraph.create(null, schema.text("one"))), item.create(null, [paragraph.create(null, schema.text("two")), block(rng, depth + 1)])]);
  return paragraph.create();
}

// Widget drawings shared by every set, so widgets made again compare equal.
const drawings = [0, 1, 2].map((n) => () => {
  const mark = document.createElement("i");
  mark.textContent = `w${n}`;
  return mark;
});
const caret = Decoration.widget(0, drawings[0], { side: -1 });

/**
 * Decorations like the program's and more: widgets between blocks, and when
 * `reaching`, also widgets inside blocks, node and inline decorations.
 */
function decorations(rng: Random, doc: ProseNode, reaching: boolean): DecorationSet {
  const found: Decoration[] = [caret];
  const boundaries: number[] = [];
  const blocks: [number, number][] = [];
  doc.forEach((child, offset) => {
    boundaries.push(offset);
    blocks.push([offset, offset + child.nodeSize]);
  });
  boundaries.push(doc.content.size);
  for (let i = rng.int(4); i > 0; i--)
    found.push(Decoration.widget(rng.pick(boundaries), rng.pick(drawings), { side: rng.int(3) - 1, key: rng.next() < 0.5 ? "same" : undefined }));
  if (!reaching) return DecorationSet.create(doc, found);
  for (let i = rng.int(3); i > 0; i--) {
    const [from, to] = rng.pick(blocks);
    found.push(Decoration.node(from, to, { class: rng.pick(["live", "near"]) }));
  }
  if (rng.next() < 0.3) {
    const from = 1 + rng.int(doc.content.size - 1);
    found.push(Decoration.inline(from, Math.min(doc.content.size, from + rng.int(60)), { class: "found" }));
  }
  doc.descendants((node, pos) => {
    if (node.type === quote && rng.next() < 0.3) found.push(Decoration.widget(pos + 1, drawings[1]));
    if (node.type === item && rng.next() < 0.2) found.push(Decoration.node(pos, pos + node.nodeSize, { class: "item" }));
    return node.type !== paragraph;
  });
  return DecorationSet.create(doc, found);
}

const decoKey = new PluginKey<DecorationSet>("test-decorations");

/**
 * Decorations made anew at times and mapped otherwise; `reaching` is how often they reach into
 * blocks, and `none` how often there are none at all.
 */
function decorationPlugin(rng: Random, reaching: number, none = 0) {
  const made = (doc: ProseNode) => (rng.next() < none ? DecorationSet.empty : decorations(rng, doc, rng.next() < reaching));
  return new Plugin<DecorationSet>({
    key: decoKey,
    state: {
      init: (_, state) => made(state.doc),
      // Mostly mapped (children untouched keep their sets), sometimes made anew.
      apply: (tr, set) => {
        const given = tr.getMeta(decoKey) as DecorationSet | true | undefined;
        return given === true ? made(tr.doc) : (given ?? set.map(tr.mapping, tr.doc));
      },
    },
    props: { decorations: (state) => decoKey.getState(state) },
  });
}

/** The drawn caret's way: one set with a widget at the start, given again for every later document. */
function keptCaretPlugin() {
  let kept: DecorationSet | null = null;
  return new Plugin({ props: { decorations: (state) => (kept ??= DecorationSet.create(state.doc, [caret])) } });
}

class RuleView implements NodeView {
  dom = document.createElement("div");
  constructor() {
    this.dom.className = "rule";
  }
}

class QuoteView implements NodeView {
  dom = document.createElement("section");
  contentDOM = document.createElement("div");
  constructor(private node: ProseNode) {
    this.dom.appendChild(this.contentDOM);
  }
  update(node: ProseNode) {
    if (node.type !== this.node.type) return false;
    this.node = node;
    return true;
  }
}

function textPositions(doc: ProseNode): number[] {
  const found: number[] = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) for (let i = 0; i <= node.content.size; i++) found.push(pos + 1 + i);
    return !node.isTextblock;
  });
  return found;
}

function topBoundaries(doc: ProseNode): number[] {
  const found = [0];
  doc.forEach((child, offset) => found.push(offset + child.nodeSize));
  return found;
}

/** One random edit of the kinds a user and the program make. */
function edit(rng: Random, state: EditorState): Transaction {
  const tr = state.tr;
  const doc = state.doc;
  const texts = textPositions(doc);
  const tops = topBoundaries(doc);
  const roll = rng.int(14);
  try {
    if (roll < 4) tr.insertText(rng.pick(["x", " ", "yz"]), rng.pick(texts));
    else if (roll < 5) {
      const from = rng.pick(texts);
      tr.delete(from, Math.min(doc.content.size, from + 1 + rng.int(12)));
    } else if (roll < 6) tr.split(rng.pick(texts));
    else if (roll < 7) tr.insert(rng.pick(tops), block(rng));
    else if (roll < 8 && doc.childCount > 2) {
      const at = rng.int(doc.childCount);
      const start = tops[at];
      tr.delete(start, start + doc.child(at).nodeSize);
    } else if (roll < 9 && doc.childCount > 2) {
      // The same node object moved elsewhere.
      const at = rng.int(doc.childCount);
      const moved = doc.child(at);
      tr.delete(tops[at], tops[at] + moved.nodeSize);
      tr.insert(tr.mapping.map(rng.pick(tops)), moved);
    } else if (roll < 10) {
      // The same node object twice.
      const at = rng.int(doc.childCount);
      tr.insert(rng.pick(tops), doc.child(at));
    } else if (roll < 11) {
      const from = rng.pick(texts);
      tr.addMark(from, Math.min(doc.content.size, from + rng.int(20)), schema.marks.strong.create());
    } else if (roll < 12) {
      const at = rng.int(doc.childCount);
      tr.replace(tops[at], tops[at + 1], new Slice(Fragment.from(quote.create(null, doc.child(at).type === rule ? paragraph.create() : doc.child(at))), 0, 0));
    } else if (roll < 13) tr.setMeta(decoKey, true);
    else tr.setSelection(TextSelection.create(doc, rng.pick(texts)));
  } catch {
    // An edit the schema refuses is simply skipped.
  }
  if (rng.next() < 0.25) tr.setMeta(decoKey, true);
  return tr;
}

interface DescLike {
  node?: ProseNode;
  widget?: unknown;
  mark?: unknown;
  dom: globalThis.Node;
  contentDOM: globalThis.Node | null;
  children: DescLike[];
  outerDeco?: readonly unknown[];
  damage: number;
  posAtStart: number;
  constructor: { name: string };
}

/** Numbers every description in order, so a later tree can tell which ones were kept. */
function number(desc: DescLike, ids: WeakMap<object, number>, next = { id: 0 }): WeakMap<object, number> {
  ids.set(desc, next.id++);
  ids.set(desc.dom, next.id++);
  for (const child of desc.children) number(child, ids, next);
  return ids;
}

/** The description tree as data: kinds, nodes, positions, decorations, damage, which were kept and where each one's DOM sits. */
function tree(desc: DescLike, kept: WeakMap<object, number>, parentDOM: globalThis.Node | null = null): unknown {
  return {
    kind: desc.constructor.name,
    kept: [kept.get(desc) ?? null, kept.get(desc.dom) ?? null],
    node: desc.node ? desc.node.toString() : null,
    at: desc.posAtStart,
    outer: desc.outerDeco ? desc.outerDeco.length : null,
    damage: desc.damage,
    inParent: parentDOM ? desc.dom.parentNode === parentDOM || parentDOM.contains(desc.dom) : true,
    children: desc.children.map((child) => tree(child, kept, desc.contentDOM)),
  };
}

function descsOf(view: EditorView): DescLike {
  return (view as unknown as { docView: DescLike }).docView;
}

const nodeViews = { rule: () => new RuleView(), quote: (node: ProseNode) => new QuoteView(node) };

/** Numbers the descriptions of both views, the library's and the ranged one, before an update. */
const numberBoth = (library: EditorView, ranged: EditorView) => [number(descsOf(library), new WeakMap()), number(descsOf(ranged), new WeakMap())];

/** The ranged view shows the same DOM and description tree as the library's after an update. */
function expectSameDrawing(library: EditorView, ranged: EditorView, [libraryBefore, rangedBefore]: WeakMap<object, number>[], label: string) {
  expect(ranged.dom.innerHTML, label).toBe(library.dom.innerHTML);
  expect(tree(descsOf(ranged), rangedBefore), label).toEqual(tree(descsOf(library), libraryBefore));
}

/**
 * Shows each state in two views, one updated by the view alone and one with the ranged update,
 * and compares them after each; answers how many updates were ranged, and how many of those
 * found their range without scanning.
 */
function compareOver(states: Iterable<EditorState>, label: string): { handled: number; unscanned: number } {
  const iterator = states[Symbol.iterator]();
  const first = iterator.next().value as EditorState;
  const make = () => new EditorView(document.body.appendChild(document.createElement("div")), { state: first, nodeViews, dispatchTransaction() {} });
  childUpdate.ranged = false;
  const library = make();
  childUpdate.ranged = true;
  const ranged = make();
  const handledBefore = childUpdate.handled;
  const unscannedBefore = childUpdate.unscanned;
  let step = 0;
  try {
    for (let next = iterator.next(); !next.done; next = iterator.next(), step++) {
      const state = next.value;
      const before = numberBoth(library, ranged);
      childUpdate.ranged = false;
      library.updateState(state);
      childUpdate.ranged = true;
      ranged.updateState(state);
      expectSameDrawing(library, ranged, before, `${label}, step ${step}`);
    }
    const doc = ranged.state.doc;
    for (const pos of textPositions(doc).filter((_, i) => i % 7 === 0)) {
      const at = ranged.domAtPos(pos);
      expect(ranged.posAtDOM(at.node, at.offset), `${label}, position ${pos}`).toBe(pos);
    }
  } finally {
    childUpdate.ranged = true;
    library.destroy();
    ranged.destroy();
  }
  return { handled: childUpdate.handled - handledBefore, unscanned: childUpdate.unscanned - unscannedBefore };
}

/**
 * What decorates the random documents of a seed: nothing, the kept caret, widgets between
 * blocks, or all kinds at times; past seed 8, all kinds or none at all, in turns.
 */
const decorationsOf = (seed: number) =>
  seed > 8
    ? [decorationPlugin(random(seed + 1), 0.5, 0.5)]
    : [[], [keptCaretPlugin()], [decorationPlugin(random(seed + 1), 0)], [decorationPlugin(random(seed + 1), 0.5)]][seed % 4];

function* randomStates(seed: number, steps: number) {
  const rng = random(seed);
  const blocks = Array.from({ length: 30 + rng.int(40) }, () => block(rng));
  let state = EditorState.create({ schema, doc: schema.node("doc", null, blocks), plugins: decorationsOf(seed) });
  yield state;
  for (let step = 0; step < steps; step++) yield (state = state.apply(edit(rng, state)));
}

const text = (words: string) => paragraph.create(null, schema.text(words));
const [a, b, c, d] = ["a", "b", "c", "d"].map(text);
// Equal to a and b, but other objects: the view keeps a desc drawn for an equal node.
const [a2, b2] = ["a", "b"].map(text);

/** Documents in which one node object stands at several places, with the decorations each is shown with. */
const shared: [string, ProseNode[][], ((doc: ProseNode, step: number) => Decoration[])?][] = [
  ["a block given twice loses its first copy while a widget comes before the last one", [[a, a, c], [a, c]], (doc, step) => (step ? [Decoration.widget(doc.content.size - c.nodeSize, drawings[2])] : [])],
  ["a block given twice loses its last copy", [[a, b, a], [a, b]]],
  ["a block moves to the front", [[a, b, c, d], [d, a, b, c], [a, b, c, d]]],
  ["copies come and go around a changed block", [[a, b, a, b], [a, d, a, b], [b, a, b, a, b], [a]]],
  ["a widget sits between two copies", [[a, a, a], [a, a, b, a]], () => [Decoration.widget(a.nodeSize, drawings[2])]],
  ["blocks are made again equal, then changed", [[a, b, c, d], [a2, b, c, d], [a2, b2, c, d], [a2, b2, d, d], [a, b2, d]]],
];

/** A change made in the DOM, as the browser makes one for a key; false when the document has no place for it. */
type DomChange = (view: EditorView, at: number) => boolean;

function textblockStarts(doc: ProseNode): number[] {
  const found: number[] = [];
  doc.forEach((child, offset) => {
    if (child.isTextblock) found.push(offset);
  });
  return found;
}

const domChanges: [string, DomChange][] = [
  [
    "a letter typed",
    (view, at) => {
      const block = view.nodeDOM(at) as HTMLElement;
      const text = [...block.childNodes].find((child) => child.nodeType === 3);
      if (text) (text as Text).data += "x";
      else block.insertBefore(document.createTextNode("x"), block.firstChild);
      return true;
    },
  ],
  [
    "a block's text rewritten to what it was",
    (view, at) => {
      const block = view.nodeDOM(at) as HTMLElement;
      const text = [...block.childNodes].find((child) => child.nodeType === 3) as Text | undefined;
      if (!text) return false;
      text.data = `${text.data}`;
      return true;
    },
  ],
  [
    "an empty element put inside a block, which the document has no place for",
    (view, at) => {
      (view.nodeDOM(at) as HTMLElement).appendChild(document.createElement("span"));
      return true;
    },
  ],
  [
    "a block removed",
    (view, at) => {
      (view.nodeDOM(at) as HTMLElement).remove();
      return true;
    },
  ],
  [
    "a stray element between blocks",
    (view, at) => {
      const stray = document.createElement("div");
      stray.textContent = "stray";
      view.dom.insertBefore(stray, view.nodeDOM(at));
      return true;
    },
  ],
];

describe("ranged child update", () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8, 9, 10])("leaves the same DOM and description tree as the view's own update over random edits (seed %i)", (seed) => {
    const steps = 120;
    const { handled, unscanned } = compareOver(randomStates(seed, steps), `seed ${seed}`);
    // The comparison means something only if the ranged update did much of the work.
    expect(handled).toBeGreaterThan(seed % 4 === 3 || seed > 8 ? steps / 8 : steps / 2);
    // Without decorations, most updates need no scan of the descs.
    if (seed % 4 === 0) expect(unscanned).toBeGreaterThan(steps / 4);
    if (seed > 8) expect(unscanned).toBeGreaterThan(0);
  }, 30_000);

  it.each(shared)("keeps the view's choice of descriptions when %s", (label, docs, decorate) => {
    const given = (doc: ProseNode, step: number) => DecorationSet.create(doc, decorate ? decorate(doc, step) : []);
    const plugins = [new Plugin<DecorationSet>({
      key: decoKey,
      state: { init: (_, { doc }) => given(doc, 0), apply: (tr, set) => (tr.getMeta(decoKey) as DecorationSet | undefined) ?? set.map(tr.mapping, tr.doc) },
      props: { decorations: (state) => decoKey.getState(state) },
    })];
    let state = EditorState.create({ schema, doc: schema.node("doc", null, docs[0]), plugins });
    const states = [state];
    for (const [step, blocks] of docs.entries()) {
      if (!step) continue;
      const doc = schema.node("doc", null, blocks);
      const tr = state.tr.replaceWith(0, state.doc.content.size, doc.content);
      // Replacing the whole content copies nothing: the new children are the very objects given.
      expect(tr.doc.content.child(0)).toBe(blocks[0]);
      state = state.apply(tr.setMeta(decoKey, given(tr.doc, step)));
      states.push(state);
    }
    expect(compareOver(states, label).handled).toBeGreaterThan(0);
  });
  it.each([
    ["with the kept caret", [keptCaretPlugin()]],
    ["without decorations", []],
  ])("follows changes made in the DOM as the view's own update does, %s", (_label, plugins) => {
    const rng = random(42);
    const blocks = Array.from({ length: 60 }, () => block(rng));
    const state = EditorState.create({ schema, doc: schema.node("doc", null, blocks), plugins });
    const make = (ranged: boolean) => {
      const view: EditorView = new EditorView(document.body.appendChild(document.createElement("div")), {
        state,
        nodeViews,
        dispatchTransaction: (tr) => view.updateState(view.state.apply(tr)),
      });
      const flush = () => (view as unknown as { domObserver: { flush(): void } }).domObserver.flush();
      return { view, flush, ranged };
    };
    const views = [make(false), make(true)];
    const [library, ranged] = views.map(({ view }) => view);
    const handledBefore = childUpdate.handled;
    const unscannedBefore = childUpdate.unscanned;
    try {
      for (let step = 0; step < 80; step++) {
        const [label, change] = rng.pick(domChanges);
        const starts = textblockStarts(views[0].view.state.doc);
        const at = rng.pick(starts);
        const before = numberBoth(library, ranged);
        for (const { view, flush, ranged: on } of views) {
          if (!change(view, at)) continue;
          childUpdate.ranged = on;
          flush();
        }
        childUpdate.ranged = true;
        expect(ranged.state.doc.eq(library.state.doc), `${label}, step ${step}`).toBe(true);
        expectSameDrawing(library, ranged, before, `${label}, step ${step}`);
      }
      expect(childUpdate.handled - handledBefore).toBeGreaterThan(20);
      // Damage reported since the last update takes the place of the scan.
      if (!plugins.length) expect(childUpdate.unscanned - unscannedBefore).toBeGreaterThan(10);
    } finally {
      childUpdate.ranged = true;
      for (const { view } of views) view.destroy();
    }
  });
});
