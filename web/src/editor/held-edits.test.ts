import { describe, expect, test, vi } from "vitest";
import { commitHeldEdits, holdCaptionEdits, holdEdit } from "./held-edits";

describe("held edits", () => {
  test("each held commit runs once, in order; a released one never", () => {
    const ran: string[] = [];
    holdEdit(() => ran.push("first"));
    const release = holdEdit(() => ran.push("released"));
    holdEdit(() => {
      throw new Error("editor gone");
    });
    holdEdit(() => ran.push("last"));
    release();
    commitHeldEdits();
    commitHeldEdits();
    expect(ran).toEqual(["first", "last"]);
  });

  test("a commit that holds another edit has that one committed too; one that holds itself again stops", () => {
    const ran: string[] = [];
    holdEdit(() => {
      ran.push("field");
      holdEdit(() => ran.push("document text"));
    });
    commitHeldEdits();
    expect(ran).toEqual(["field", "document text"]);
    let rounds = 0;
    const again = () => {
      rounds += 1;
      if (rounds < 50) holdEdit(again);
    };
    holdEdit(again);
    commitHeldEdits();
    expect(rounds).toBeLessThan(10);
    while (rounds < 50) commitHeldEdits();
  });

  test("an image caption typed into commits through its own blur handling, once", () => {
    const root = document.createElement("div");
    const caption = document.createElement("input");
    caption.className = "caption-input";
    const other = document.createElement("input");
    root.append(caption, other);
    document.body.append(root);
    const committed = vi.fn();
    caption.addEventListener("blur", committed);
    other.addEventListener("blur", committed);
    const stop = holdCaptionEdits(root);

    other.dispatchEvent(new Event("input", { bubbles: true }));
    commitHeldEdits();
    expect(committed).not.toHaveBeenCalled();

    caption.dispatchEvent(new Event("input", { bubbles: true }));
    caption.dispatchEvent(new Event("input", { bubbles: true }));
    commitHeldEdits();
    commitHeldEdits();
    expect(committed).toHaveBeenCalledTimes(1);

    // Left by the user: committed by that blur, nothing held after.
    caption.dispatchEvent(new Event("input", { bubbles: true }));
    caption.dispatchEvent(new FocusEvent("blur"));
    commitHeldEdits();
    expect(committed).toHaveBeenCalledTimes(2);

    caption.dispatchEvent(new Event("input", { bubbles: true }));
    stop();
    commitHeldEdits();
    expect(committed).toHaveBeenCalledTimes(2);
    root.remove();
  });
});
