import { describe, expect, test } from "vitest";
import { discardQuestion, overwriteQuestion, quitQuestion, windowTitle } from "./questions";
import { createTab, initialEditorState, type DocumentTab } from "./store";

function dirtyTab(path: string | null, markdown = "edited"): DocumentTab {
  return createTab({ path, markdown, savedMarkdown: "" });
}

describe("questions and window title", () => {
  test("discarding a tab names it", () => {
    expect(discardQuestion(dirtyTab("/notes/plan.md"))).toEqual({
      title: "Discard unsaved changes?",
      message: "plan has changes that are not saved.",
      confirmLabel: "Discard",
      cancelLabel: "Keep editing",
    });
  });

  test("quitting counts the unsaved tabs", () => {
    expect(quitQuestion([createTab({ markdown: "clean" })])).toBeNull();
    expect(quitQuestion([dirtyTab(null, "# Trip\n"), createTab()])?.message).toBe("Trip has changes that are not saved.");
    const two = quitQuestion([dirtyTab("/a.md"), dirtyTab("/b.md")]);
    expect(two).toEqual({
      title: "Quit without saving?",
      message: "2 documents have changes that are not saved.",
      confirmLabel: "Quit without saving",
      cancelLabel: "Keep editing",
    });
  });

  test.each([
    [null, "Penrill"],
    [createTab({ path: "/x/notes.md", markdown: "a" }), "notes \u2014 Penrill"],
    [dirtyTab("/x/notes.md"), "notes \u2022 \u2014 Penrill"],
  ])("title for %j", (tab, expected) => {
    const state = tab ? { ...initialEditorState, tabs: [tab], activeId: tab.id } : initialEditorState;
    expect(windowTitle(state)).toBe(expected);
  });
});

test("the overwrite question names the file and ends the read error as a sentence", () => {
  expect(overwriteQuestion("/d/huge.md", "That file is larger than 8 MB.").message).toBe(
    "huge.md could not be read: That file is larger than 8 MB. Saving replaces it with this tab's text.",
  );
  expect(overwriteQuestion("/d/x.md", "Permission denied (os error 13)")).toEqual({
    title: "Replace the file on disk?",
    message: "x.md could not be read: Permission denied (os error 13). Saving replaces it with this tab's text.",
    confirmLabel: "Replace",
    cancelLabel: "Keep editing",
  });
});
