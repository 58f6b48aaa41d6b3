/**
 * List items of the formatted editor drawn with plain DOM. The library's own
 * item mounts a framework app per item, which at thousands of items dominates
 * the start of a large document; this view builds the same markup and classes,
 * so the theme and the label icons apply unchanged.
 */
import { $view } from "@milkdown/kit/utils";
import { listItemSchema } from "@milkdown/kit/preset/commonmark";
import { listItemBlockConfig } from "@milkdown/kit/component/list-item-block";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView, NodeView } from "@milkdown/kit/prose/view";

type LabelRenderer = (item: { label: string; listType: string; checked: boolean | null; readonly: boolean }) => string;

/** The label's class: a bullet, an ordinal, or a task's state. */
export function labelClass(listType: string, checked: boolean | null): string {
  if (checked == null) return listType === "bullet" ? "bullet" : "ordered";
  return checked ? "checked" : "unchecked";
}

// Parsed label icons by their markup: cloning one is far cheaper than parsing
// the same markup again for each of thousands of items.
const labelTemplates = new Map<string, HTMLTemplateElement>();

const isWhole = (value: string | null, size: string | null) => value === null || value === size;
const isZero = (value: string | null) => value === null || Number(value) === 0;

/**
 * Drops from icons each clip path that is one rectangle covering the whole icon, with the
 * group that only applied it, and the white space between their elements: such a clip
 * changes nothing drawn inside the icon's box, yet every label of a long list carried its
 * own copy (six elements instead of two, and thousands of clip paths under one id) into
 * the page's style and layout.
 */
export function withoutWholeClips(root: DocumentFragment | Element): void {
  for (const svg of root.querySelectorAll("svg")) {
    const width = svg.getAttribute("width");
    const height = svg.getAttribute("height");
    const viewBox = svg.getAttribute("viewBox");
    if (viewBox !== null && viewBox.trim().split(/[\s,]+/).join(" ") !== `0 0 ${width} ${height}`) continue;
    for (const clip of [...svg.querySelectorAll("clipPath")]) {
      const rect = clip.children.length === 1 ? clip.children[0] : null;
      const covers =
        rect?.localName === "rect" &&
        clip.id !== "" &&
        !clip.hasAttribute("clipPathUnits") &&
        !clip.hasAttribute("transform") &&
        !rect.hasAttribute("transform") &&
        isZero(rect.getAttribute("x")) &&
        isZero(rect.getAttribute("y")) &&
        isWhole(rect.getAttribute("width"), width) &&
        isWhole(rect.getAttribute("height"), height) &&
        width !== null &&
        height !== null;
      if (!covers) continue;
      const reference = `url(#${clip.id})`;
      for (const user of [...svg.querySelectorAll("[clip-path]")]) {
        if (user.getAttribute("clip-path") !== reference) continue;
        user.removeAttribute("clip-path");
        if (user.localName === "g" && user.attributes.length === 0) user.replaceWith(...user.childNodes);
      }
      const defs = clip.parentElement;
      clip.remove();
      if (defs?.localName === "defs" && defs.children.length === 0) defs.remove();
    }
    const walker = svg.ownerDocument.createTreeWalker(svg, NodeFilter.SHOW_TEXT);
    const blanks: Node[] = [];
    for (let text = walker.nextNode(); text; text = walker.nextNode()) {
      if (text.parentElement?.closest("text") === null && text.nodeValue!.trim() === "") blanks.push(text);
    }
    for (const text of blanks) text.parentNode?.removeChild(text);
  }
}

function labelIcon(doc: Document, markup: string): Node {
  let template = labelTemplates.get(markup);
  if (!template || template.ownerDocument !== doc) {
    template = doc.createElement("template");
    template.innerHTML = markup;
    withoutWholeClips(template.content);
    labelTemplates.set(markup, template);
  }
  return template.content.cloneNode(true);
}

class PlainListItem implements NodeView {
  dom: HTMLElement;
  contentDOM: HTMLElement;
  private item: HTMLLIElement;
  private label: HTMLSpanElement;
  private shown = "";

  constructor(
    private node: ProseNode,
    private view: EditorView,
    private getPos: () => number | undefined,
    private renderLabel: LabelRenderer,
  ) {
    const doc = view.dom.ownerDocument;
    this.dom = doc.createElement("div");
    this.dom.className = "milkdown-list-item-block";
    this.item = doc.createElement("li");
    this.item.className = "list-item";
    const wrapper = doc.createElement("div");
    wrapper.className = "label-wrapper";
    wrapper.setAttribute("contenteditable", "false");
    wrapper.addEventListener("pointerdown", this.toggle);
    this.label = doc.createElement("span");
    wrapper.append(this.label);
    const children = doc.createElement("div");
    children.className = "children";
    this.contentDOM = doc.createElement("div");
    this.contentDOM.className = "content-dom";
    this.contentDOM.dataset.contentDom = "true";
    children.append(this.contentDOM);
    this.item.append(wrapper, children);
    this.dom.append(this.item);
    this.draw();
  }

  private toggle = (event: Event) => {
    const checked = this.node.attrs.checked as boolean | null;
    if (checked == null) return;
    event.stopPropagation();
    event.preventDefault();
    if (!this.view.editable) return;
    const pos = this.getPos();
    if (pos == null) return;
    if (!this.view.hasFocus()) this.view.focus();
    this.view.dispatch(this.view.state.tr.setNodeAttribute(pos, "checked", !checked));
  };

  private draw() {
    const { label, listType, checked } = this.node.attrs as { label: string; listType: string; checked: boolean | null };
    const readonly = !this.view.editable;
    const key = `${listType}\u0000${label}\u0000${checked}\u0000${readonly}`;
    if (key === this.shown) return;
    this.shown = key;
    this.label.className = `milkdown-icon label ${labelClass(listType, checked)}${readonly ? " readonly" : ""}`;
    // An ordinal is the document's own text; bullets and boxes are the theme's icons.
    if (checked == null && listType !== "bullet") this.label.textContent = label;
    else this.label.replaceChildren(labelIcon(this.label.ownerDocument, this.renderLabel({ label, listType, checked, readonly }).trim()));
  }

  update(node: ProseNode) {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.draw();
    return true;
  }

  ignoreMutation(mutation: MutationRecord | { type: "selection"; target: Node }) {
    if (mutation.type === "selection") return false;
    if (mutation.target === this.contentDOM && mutation.type === "attributes") return true;
    return !this.contentDOM.contains(mutation.target);
  }

  selectNode() {
    this.dom.classList.add("selected");
    this.item.classList.add("ProseMirror-selectednode");
  }

  deselectNode() {
    this.dom.classList.remove("selected");
    this.item.classList.remove("ProseMirror-selectednode");
  }
}

/** The list-item view; registered after the library's, it takes its place. */
export const plainListItemView = $view(listItemSchema.node, (ctx) => {
  const config = ctx.get(listItemBlockConfig.key) as { renderLabel: LabelRenderer };
  return (node, view, getPos) => new PlainListItem(node, view, getPos, config.renderLabel);
});
