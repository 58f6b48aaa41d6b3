/**
 * React records the selection of the focused editable element before every
 * commit, and puts it back if the commit moved focus, by walking all of that
 * element's text. With the formatted editor focused that walk costs more than
 * the keystroke that caused the commit at large documents, and it is wasted:
 * ProseMirror keeps its own selection and restores it on focus.
 */

/**
 * Makes the editor root answer React's editable check ("contentEditable" read as
 * "true") with "inherit"; the attribute, which the browser and ProseMirror go by,
 * is untouched, and writing the property still works.
 */
export function keepOutOfCommitSelection(root: HTMLElement): void {
  const inherited = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "contentEditable");
  Object.defineProperty(root, "contentEditable", {
    configurable: true,
    get() {
      const value = inherited?.get ? (inherited.get.call(root) as string) : (root.getAttribute("contenteditable") ?? "inherit");
      return value === "true" ? "inherit" : value;
    },
    set(value: string) {
      if (inherited?.set) inherited.set.call(root, value);
      else root.setAttribute("contenteditable", value);
    },
  });
}
