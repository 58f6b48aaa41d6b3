import { expect, test } from "vitest";
import { openForAllTests } from "./opened-editor";
import { labelClass, withoutWholeClips } from "./plain-list-item";

const markdown = ["- bullet", "", "3. third", "4. fourth", "", "- [ ] open task", "- [x] done task", ""].join("\n");

const opened = openForAllTests(markdown);

const labels = () => [...opened.root.querySelectorAll(".milkdown-list-item-block .label")] as HTMLElement[];

test.each([
  ["bullet", null, "bullet"],
  ["ordered", null, "ordered"],
  ["bullet", true, "checked"],
  ["bullet", false, "unchecked"],
] as const)("a %s item checked=%s is labelled %s", (listType, checked, expected) => {
  expect(labelClass(listType, checked)).toBe(expected);
});

test("draws every item with the theme's markup, ordinals as the document's text", () => {
  const items = [...opened.root.querySelectorAll(".milkdown-list-item-block")];
  expect(items).toHaveLength(5);
  for (const item of items) {
    expect(item.querySelector(":scope > li.list-item > .label-wrapper[contenteditable=false] > .label")).not.toBeNull();
    expect(item.querySelector(":scope > li.list-item > .children > .content-dom")?.textContent).not.toBe("");
  }
  expect(labels().map((l) => l.className.replace("milkdown-icon label ", ""))).toEqual([
    "bullet",
    "ordered",
    "ordered",
    "unchecked",
    "checked",
  ]);
  expect(labels()[1].textContent).toBe("3.");
  expect(labels()[2].textContent).toBe("4.");
  expect(labels()[0].querySelector("svg circle")).not.toBeNull();
  // The theme's icons clip to their own box, which draws the same without the clip.
  for (const label of [labels()[0], labels()[3], labels()[4]]) {
    expect(label.querySelector("svg path, svg circle")).not.toBeNull();
    expect(label.querySelectorAll("svg clipPath, svg defs, svg [clip-path]")).toHaveLength(0);
  }
  expect(opened.editor.markdown()).toBe(markdown);
});

test("a press on a task's box toggles it in the text; on a bullet it does nothing", () => {
  labels()[0].closest(".label-wrapper")!.dispatchEvent(new Event("pointerdown", { bubbles: true }));
  expect(opened.editor.markdown()).toBe(markdown);
  labels()[3].closest(".label-wrapper")!.dispatchEvent(new Event("pointerdown", { bubbles: true }));
  expect(opened.editor.markdown()).toContain("- [x] open task");
  expect(labels()[3].className).toContain("checked");
  labels()[3].closest(".label-wrapper")!.dispatchEvent(new Event("pointerdown", { bubbles: true }));
  expect(opened.editor.markdown()).toBe(markdown);
});

test("typing in an item keeps its view and label", () => {
  const view = opened.editor.view();
  const first = opened.root.querySelector(".milkdown-list-item-block");
  let inside = -1;
  view.state.doc.descendants((node, pos) => {
    if (inside < 0 && node.isTextblock && node.textContent === "bullet") inside = pos + 1 + node.content.size;
  });
  view.dispatch(view.state.tr.insertText("!", inside));
  expect(opened.root.querySelector(".milkdown-list-item-block")).toBe(first);
  expect(opened.editor.markdown().startsWith("- bullet!\n")).toBe(true);
});

const icon = (svg: string, inner: string) => {
  const template = document.createElement("template");
  template.innerHTML = `<svg xmlns="http://www.w3.org/2000/svg" ${svg}>${inner}</svg>`;
  withoutWholeClips(template.content);
  return template.innerHTML.replace(/ xmlns="[^"]*"/, "");
};

test.each([
  [
    "a clip covering the whole box goes, with its group, definitions and blank text",
    'width="24" height="24" viewBox="0 0 24 24"',
    '\n  <g clip-path="url(#a)">\n    <circle r="3"></circle>\n  </g>\n  <defs>\n    <clipPath id="a"><rect width="24" height="24"></rect></clipPath>\n  </defs>\n',
    '<svg width="24" height="24" viewBox="0 0 24 24"><circle r="3"></circle></svg>',
  ],
  [
    "a group with its own attributes stays, without the clip",
    'width="24" height="24"',
    '<g fill="red" clip-path="url(#a)"><circle r="3"></circle></g><defs><clipPath id="a"><rect x="0" width="24" height="24"></rect></clipPath></defs>',
    '<svg width="24" height="24"><g fill="red"><circle r="3"></circle></g></svg>',
  ],
  [
    "a smaller clip stays",
    'width="24" height="24" viewBox="0 0 24 24"',
    '<g clip-path="url(#a)"><circle r="3"></circle></g><defs><clipPath id="a"><rect width="12" height="24"></rect></clipPath></defs>',
    null,
  ],
  [
    "a moved clip stays",
    'width="24" height="24"',
    '<g clip-path="url(#a)"><circle r="3"></circle></g><clipPath id="a"><rect x="2" width="24" height="24"></rect></clipPath>',
    null,
  ],
  [
    "a clip in a scaled box stays",
    'width="24" height="24" viewBox="0 0 48 48"',
    '<g clip-path="url(#a)"><circle r="3"></circle></g><clipPath id="a"><rect width="24" height="24"></rect></clipPath>',
    null,
  ],
  [
    "a clip of two shapes stays",
    'width="24" height="24"',
    '<g clip-path="url(#a)"><circle r="3"></circle></g><clipPath id="a"><rect width="24" height="24"></rect><circle r="1"></circle></clipPath>',
    null,
  ],
])("%s", (_what, attributes, inner, expected) => {
  const result = icon(attributes, inner);
  if (expected === null) {
    expect(result).toContain('clip-path="url(#a)"');
    expect(result).toContain('<clipPath id="a">');
  } else {
    expect(result).toBe(expected);
  }
});
