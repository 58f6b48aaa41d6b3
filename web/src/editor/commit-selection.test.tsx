import { afterEach, describe, expect, test } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { useState } from "react";
import { keepOutOfCommitSelection } from "./commit-selection";

afterEach(cleanup);

// jsdom has no contentEditable property, which browsers reflect from the attribute
// and React reads; without it React would never walk the text in these tests.
if (!Object.getOwnPropertyDescriptor(HTMLElement.prototype, "contentEditable")) {
  Object.defineProperty(HTMLElement.prototype, "contentEditable", {
    configurable: true,
    get(this: HTMLElement) {
      return this.getAttribute("contenteditable") ?? "inherit";
    },
    set(this: HTMLElement, value: string) {
      this.setAttribute("contenteditable", value);
    },
  });
}

/** A focused editable root with a caret in its text, and a count of reads of that text. */
function focusedEditable(hidden: boolean) {
  const root = document.createElement("div");
  root.setAttribute("contenteditable", "true");
  root.innerHTML = "<p>first</p><p>second</p>";
  document.body.append(root);
  const text = root.lastChild!.firstChild as Text;
  let reads = 0;
  const own = Object.getOwnPropertyDescriptor(Node.prototype, "nodeValue")!;
  Object.defineProperty(text, "nodeValue", {
    get() {
      reads += 1;
      return own.get!.call(text);
    },
  });
  if (hidden) keepOutOfCommitSelection(root);
  root.focus();
  getSelection()!.collapse(text, 3);
  return { root, reads: () => reads };
}

let bump: () => void = () => {};
function Counter() {
  const [n, setN] = useState(0);
  bump = () => setN((value) => value + 1);
  return <span>{n}</span>;
}

describe("keepOutOfCommitSelection", () => {
  test.each([
    ["a plain editable root is walked by a commit", false, true],
    ["a kept-out root is not walked", true, false],
  ])("%s", (_name, hidden, walked) => {
    render(<Counter />);
    const editable = focusedEditable(hidden);
    expect(document.activeElement).toBe(editable.root);
    act(() => bump());
    expect(editable.reads() > 0).toBe(walked);
    expect(document.activeElement).toBe(editable.root);
    editable.root.remove();
  });

  test("the attribute stays and the property still writes it", () => {
    const root = document.createElement("div");
    root.setAttribute("contenteditable", "true");
    keepOutOfCommitSelection(root);
    expect(root.getAttribute("contenteditable")).toBe("true");
    expect(root.contentEditable).toBe("inherit");
    root.contentEditable = "false";
    expect(root.getAttribute("contenteditable")).toBe("false");
    expect(root.contentEditable).toBe("false");
  });
});
