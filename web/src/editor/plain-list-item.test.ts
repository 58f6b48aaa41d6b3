import { expect, test } from "vitest";
import { openForAllTests } from "./opened-editor";
import { labelClass } from "./plain-list-item";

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
  expect(labels()[0].querySelector("svg")).not.toBeNull();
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
