import { describe, expect, test } from "vitest";
import {
  activeTab,
  createTab,
  editorReducer,
  initialEditorState,
  isDirty,
  type ConfirmRequest,
  type DocumentTab,
  type EditorAction,
  type EditorState,
} from "./store";

function tab(id: string, markdown = "", extra: Partial<DocumentTab> = {}): DocumentTab {
  return createTab({ id, markdown, ...extra });
}

function withTabs(ids: string[], activeId: string | null): EditorState {
  return { ...initialEditorState, tabs: ids.map((id) => tab(id, `# ${id}`)), activeId };
}

const question: ConfirmRequest = {
  title: "Discard unsaved changes?",
  message: "a has changes that are not saved.",
  confirmLabel: "Discard",
  cancelLabel: "Keep editing",
};

describe("createTab", () => {
  test("defaults to an empty, clean, formatted tab with a fresh UUID", () => {
    const first = createTab();
    const second = createTab();
    expect(first).toMatchObject({ path: null, token: null, markdown: "", savedMarkdown: "", mode: "rich" });
    expect(first.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(second.id).not.toBe(first.id);
    expect(Object.keys(first)).toEqual(["id", "path", "token", "markdown", "savedMarkdown", "mode"]);
  });

  test("text alone is clean; nulls take defaults; given saved text is kept", () => {
    expect(isDirty(createTab({ markdown: "x" }))).toBe(false);
    expect(createTab({ markdown: "x", savedMarkdown: null, mode: null, path: null })).toMatchObject({
      savedMarkdown: "x",
      mode: "rich",
    });
    const dirty = createTab({ markdown: "x", savedMarkdown: "x\u0000" });
    expect(isDirty(dirty)).toBe(true);
  });
});

describe("activeTab", () => {
  test("finds the active tab or gives null", () => {
    const state = withTabs(["a", "b"], "b");
    expect(activeTab(state)?.id).toBe("b");
    expect(activeTab({ ...state, activeId: null })).toBeNull();
    expect(activeTab(initialEditorState)).toBeNull();
  });
});

describe("editorReducer: actions that change nothing return the same state", () => {
  const state: EditorState = { ...withTabs(["a", "b"], "a"), toast: "Saved" };
  const cases: Array<[string, EditorAction, EditorState?]> = [
    ["open-tabs with no tabs", { type: "open-tabs", tabs: [], focusId: "a" }],
    ["activate the active tab", { type: "activate", id: "a" }],
    ["activate an unknown id", { type: "activate", id: "zz" }],
    ["update-markdown with the same text", { type: "update-markdown", id: "a", markdown: "# a" }],
    ["update-markdown of an unknown id", { type: "update-markdown", id: "zz", markdown: "x" }],
    ["set-mode to the current mode", { type: "set-mode", id: "a", mode: "rich" }],
    ["set-mode of an unknown id", { type: "set-mode", id: "zz", mode: "source" }],
    ["mark-saved of an unknown id", { type: "mark-saved", id: "zz", path: "/x.md", token: null, markdown: "" }],
    ["close-tab of an unknown id", { type: "close-tab", id: "zz" }],
    ["set-theme to the current theme", { type: "set-theme", theme: "system" }],
    ["cycle-tab without tabs", { type: "cycle-tab", direction: 1 }, initialEditorState],
    ["cycle-tab of a single active tab", { type: "cycle-tab", direction: -1 }, withTabs(["a"], "a")],
    ["dismiss-confirm without a question", { type: "dismiss-confirm" }],
    ["toast with the message already shown", { type: "toast", message: "Saved" }],
    ["toast null when nothing is shown", { type: "toast", message: null }, initialEditorState],
    ["an unknown action", { type: "no-such-action" } as unknown as EditorAction],
  ];
  test.each(cases)("%s", (_name, action, given = state) => {
    expect(editorReducer(given, action)).toBe(given);
  });
});

describe("editorReducer: changes", () => {
  test("hydrate replaces tabs, active id and theme, clears the question, keeps the toast", () => {
    const before: EditorState = {
      ...withTabs(["a"], "a"),
      confirm: question,
      confirmAction: { type: "quit" },
      toast: "Saved",
    };
    const restored = [tab("x"), tab("y")];
    const after = editorReducer(before, { type: "hydrate", tabs: restored, activeId: "y", theme: "dark" });
    expect(after).toEqual({ tabs: restored, activeId: "y", theme: "dark", confirm: null, confirmAction: null, toast: "Saved" });
  });

  test("new-tab appends and activates; open-tabs appends in order and focuses", () => {
    const start = withTabs(["a"], "a");
    const added = editorReducer(start, { type: "new-tab", tab: tab("b") });
    expect(added.tabs.map((t) => t.id)).toEqual(["a", "b"]);
    expect(added.activeId).toBe("b");
    expect(added.tabs[0]).toBe(start.tabs[0]);
    const opened = editorReducer(added, { type: "open-tabs", tabs: [tab("c"), tab("d")], focusId: "c" });
    expect(opened.tabs.map((t) => t.id)).toEqual(["a", "b", "c", "d"]);
    expect(opened.activeId).toBe("c");
  });

  test("update-markdown changes only that tab's text and shares the others", () => {
    const start = withTabs(["a", "b"], "a");
    const after = editorReducer(start, { type: "update-markdown", id: "b", markdown: "new" });
    expect(after.tabs[1]).toEqual({ ...start.tabs[1], markdown: "new" });
    expect(after.tabs[1].savedMarkdown).toBe("# b");
    expect(after.tabs[0]).toBe(start.tabs[0]);
    expect(start.tabs[1].markdown).toBe("# b");
  });

  test("set-mode switches the mode of one tab", () => {
    const after = editorReducer(withTabs(["a"], "a"), { type: "set-mode", id: "a", mode: "source" });
    expect(after.tabs[0].mode).toBe("source");
  });

  test("mark-saved sets path, token and saved text but leaves text typed meanwhile dirty", () => {
    const typing = editorReducer(withTabs(["a"], "a"), { type: "update-markdown", id: "a", markdown: "typed later" });
    const saved = editorReducer(typing, { type: "mark-saved", id: "a", path: "/n/a.md", token: "t1", markdown: "# a" });
    expect(saved.tabs[0]).toMatchObject({ path: "/n/a.md", token: "t1", markdown: "typed later", savedMarkdown: "# a" });
    expect(isDirty(saved.tabs[0])).toBe(true);
  });

  test("mark-saved of a found tab always yields a new state, even with equal values", () => {
    const start = withTabs(["a"], "a");
    const { path, token, savedMarkdown } = start.tabs[0];
    const after = editorReducer(start, { type: "mark-saved", id: "a", path, token, markdown: savedMarkdown });
    expect(after).not.toBe(start);
    expect(after).toEqual(start);
  });

  test.each([
    // [tabs, active before, closed, tabs after, active after]
    [["a"], "a", "a", [], null],
    [["a", "b", "c"], "b", "b", ["a", "c"], "c"],
    [["a", "b", "c"], "c", "c", ["a", "b"], "b"],
    [["a", "b", "c"], "a", "a", ["b", "c"], "b"],
    [["a", "b", "c"], "a", "b", ["a", "c"], "a"],
    [["a", "b"], null, "a", ["b"], null],
  ])("close-tab of %j (active %s) closing %s", (ids, active, closed, remaining, nextActive) => {
    const after = editorReducer(withTabs(ids, active), { type: "close-tab", id: closed });
    expect(after.tabs.map((t) => t.id)).toEqual(remaining);
    expect(after.activeId).toBe(nextActive);
  });

  test.each([
    // [tabs, active before, direction, active after]
    [["a", "b", "c"], "a", 1, "b"],
    [["a", "b", "c"], "c", 1, "a"],
    [["a", "b", "c"], "a", -1, "c"],
    [["a", "b", "c"], "b", -1, "a"],
    [["a", "b", "c"], null, 1, "b"],
    [["a", "b", "c"], null, -1, "c"],
    [["a"], null, 1, "a"],
  ] as const)("cycle-tab over %j from %s by %d", (ids, active, direction, expected) => {
    expect(editorReducer(withTabs([...ids], active), { type: "cycle-tab", direction }).activeId).toBe(expected);
  });

  test("request-confirm replaces a shown question; dismiss-confirm clears both parts", () => {
    const first = editorReducer(initialEditorState, {
      type: "request-confirm",
      confirm: question,
      action: { type: "close-tab", id: "a" },
    });
    const quit = { ...question, title: "Quit without saving?" };
    const second = editorReducer(first, { type: "request-confirm", confirm: quit, action: { type: "quit" } });
    expect(second.confirm).toBe(quit);
    expect(second.confirmAction).toEqual({ type: "quit" });
    const dismissed = editorReducer(second, { type: "dismiss-confirm" });
    expect(dismissed.confirm).toBeNull();
    expect(dismissed.confirmAction).toBeNull();
  });

  test("set-theme and toast change only their field", () => {
    const themed = editorReducer(initialEditorState, { type: "set-theme", theme: "dark" });
    expect(themed).toEqual({ ...initialEditorState, theme: "dark" });
    const shown = editorReducer(themed, { type: "toast", message: "Saved" });
    expect(shown.toast).toBe("Saved");
    expect(editorReducer(shown, { type: "toast", message: null }).toast).toBeNull();
  });

  test("never mutates the given state", () => {
    const start = withTabs(["a", "b"], "a");
    const frozen = structuredClone(start);
    const actions: EditorAction[] = [
      { type: "update-markdown", id: "a", markdown: "x" },
      { type: "set-mode", id: "b", mode: "source" },
      { type: "mark-saved", id: "a", path: "/a.md", token: null, markdown: "y" },
      { type: "close-tab", id: "a" },
      { type: "new-tab", tab: tab("c") },
      { type: "cycle-tab", direction: 1 },
    ];
    for (const action of actions) editorReducer(start, action);
    expect(start).toEqual(frozen);
  });
});
