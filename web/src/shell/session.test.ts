import { describe, expect, test } from "vitest";
import {
  isStoredTab,
  isTabMode,
  isThemePreference,
  loadSession,
  pageStorage,
  parseSession,
  sessionKey,
  snapshotSession,
  storeSession,
  newerSession,
  reduceSession,
  sessionJson,
  CleanTexts,
  cleanTextsJson,
  parseCleanTexts,
  textKeptFor,
  type SessionStorage,
  type StoredSession,
} from "./session";
import { createTab, initialEditorState, type EditorState } from "./store";

const tabA = { id: "a", path: "/n/a.md", markdown: "A", savedMarkdown: "A", mode: "rich" };
const tabB = { id: "b", path: null, markdown: "B", savedMarkdown: "", mode: "source" };
const tabC = { id: "c", path: "notes.md", markdown: "C", savedMarkdown: "C\u0000", mode: "rich" };

function record(fields: Record<string, unknown>): string {
  return JSON.stringify({ version: 1, theme: "light", activeIndex: 0, tabs: [tabA], ...fields });
}

function memoryStorage(initial: Record<string, string> = {}): SessionStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (key) => (key in data ? data[key] : null),
    setItem: (key, value) => {
      data[key] = value;
    },
  };
}

describe("value guards", () => {
  test.each([
    ["rich", true],
    ["source", true],
    ["Rich", false],
    ["", false],
    [null, false],
  ])("isTabMode(%j) is %s", (value, expected) => {
    expect(isTabMode(value)).toBe(expected);
  });

  test.each([
    ["system", true],
    ["light", true],
    ["dark", true],
    ["sepia", false],
    [undefined, false],
  ])("isThemePreference(%j) is %s", (value, expected) => {
    expect(isThemePreference(value)).toBe(expected);
  });

  test.each([
    ["a full tab", tabA, true],
    ["a null path", tabB, true],
    ["an absent path", { id: "a", markdown: "", savedMarkdown: "", mode: "rich" }, false],
    ["a numeric path", { ...tabA, path: 3 }, false],
    ["a numeric id", { ...tabA, id: 1 }, false],
    ["a missing saved text", { ...tabA, savedMarkdown: undefined }, false],
    ["an unknown mode", { ...tabA, mode: "preview" }, false],
    ["null", null, false],
    ["an array", [tabA], false],
    ["text", "tab", false],
  ])("isStoredTab of %s is %s", (_name, value, expected) => {
    expect(isStoredTab(value)).toBe(expected);
  });
});

describe("parseSession", () => {
  test.each([
    ["null", null],
    ["empty text", ""],
    ["text that is not JSON", "{oops"],
    ["bare JSON null", "null"],
    ["JSON false", "false"],
    ["version 2", record({ version: 2 })],
    ["version given as text", record({ version: "1" })],
    ["no version", JSON.stringify({ theme: "dark", tabs: [] })],
    ["tabs that are not an array", record({ tabs: { 0: tabA } })],
    ["no tabs field", JSON.stringify({ version: 1, theme: "dark" })],
  ])("gives no session for %s", (_name, text) => {
    expect(parseSession(text)).toBeNull();
  });

  test.each([
    ["drops a malformed middle tab and caps the index", { tabs: [tabA, { ...tabB, mode: "odd" }, tabC], activeIndex: 2 }, ["a", "c"], 1],
    ["a dropped entry before the active one shifts it", { tabs: [{ id: 5 }, tabA, tabB], activeIndex: 1 }, ["a", "b"], 1],
    ["a negative index becomes 0", { tabs: [tabA, tabB], activeIndex: -3 }, ["a", "b"], 0],
    ["an index given as text becomes 0", { tabs: [tabA, tabB], activeIndex: "1" }, ["a", "b"], 0],
    ["a missing index becomes 0", { tabs: [tabA, tabB], activeIndex: undefined }, ["a", "b"], 0],
    ["an index past the end is capped", { tabs: [tabA, tabB, tabC], activeIndex: 9 }, ["a", "b", "c"], 2],
  ])("%s", (_name, fields, ids, activeIndex) => {
    const session = parseSession(record(fields));
    expect(session?.tabs.map((t) => t.id)).toEqual(ids);
    expect(session?.activeIndex).toBe(activeIndex);
  });

  test("keeps the NUL marker of a missing file and only the stored fields of a tab", () => {
    const session = parseSession(record({ tabs: [{ ...tabC, token: "t", extra: 1 }] }));
    expect(session?.tabs).toEqual([tabC]);
    expect(session?.tabs[0].savedMarkdown.endsWith("\u0000")).toBe(true);
  });

  test("keeps the key of a left-out clean text, and drops one that is not text", () => {
    const session = parseSession(record({ tabs: [{ ...tabA, textKey: "k" }, { ...tabB, textKey: 5 }] }));
    expect(session?.tabs).toEqual([{ ...tabA, textKey: "k" }, tabB]);
  });

  test.each([
    ["dark", "dark"],
    ["sepia", "system"],
    [undefined, "system"],
    [7, "system"],
  ])("theme %j reads as %s", (theme, expected) => {
    expect(parseSession(record({ theme }))?.theme).toBe(expected);
  });

  test("a record without valid tabs still carries its theme", () => {
    expect(parseSession(record({ theme: "dark", tabs: [{ id: 1 }], activeIndex: 4 }))).toEqual({
      version: 1,
      theme: "dark",
      activeIndex: 0,
      tabs: [],
    });
  });
});

describe("snapshotSession", () => {
  const tabs = [
    createTab({ id: "a", path: "/n/a.md", token: "secret-token", markdown: "A2", savedMarkdown: "A" }),
    createTab({ id: "b", markdown: "B", mode: "source" }),
  ];

  test("writes fields in order, the active index and no token", () => {
    const state: EditorState = { ...initialEditorState, tabs, activeId: "b", theme: "dark" };
    const text = JSON.stringify(snapshotSession(state));
    expect(text).toBe(
      '{"version":1,"theme":"dark","activeIndex":1,"tabs":[' +
        '{"id":"a","path":"/n/a.md","markdown":"A2","savedMarkdown":"A","mode":"rich"},' +
        '{"id":"b","path":null,"markdown":"B","savedMarkdown":"B","mode":"source"}]}',
    );
    expect(text).not.toContain("token");
  });

  test("without an active tab the index is 0, and the record reads back as written", () => {
    const state: EditorState = { ...initialEditorState, tabs, activeId: null };
    const snapshot = snapshotSession(state);
    expect(snapshot.activeIndex).toBe(0);
    expect(parseSession(JSON.stringify(snapshot))).toEqual(snapshot);
    expect(snapshotSession(initialEditorState)).toEqual({ version: 1, theme: "system", activeIndex: 0, tabs: [] });
  });
});

describe("loading and storing", () => {
  const session = { version: 1 as const, theme: "dark" as const, activeIndex: 0, tabs: [tabA as never] };

  test("round-trips through a storage as compact JSON under the session key", () => {
    const storage = memoryStorage();
    storeSession(session, storage);
    expect(storage.data[sessionKey]).toBe(JSON.stringify(session));
    expect(storage.data[sessionKey]).not.toMatch(/\s/);
    expect(loadSession(storage)).toEqual(session);
  });

  test("no storage, an empty storage or a failing read give no session", () => {
    expect(loadSession(null)).toBeNull();
    expect(loadSession(memoryStorage())).toBeNull();
    const failing: SessionStorage = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {},
    };
    expect(loadSession(failing)).toBeNull();
  });

  test("a refused write is ignored and leaves the old record; no storage writes nothing", () => {
    const full = memoryStorage({ [sessionKey]: "old" });
    full.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
    expect(() => storeSession(session, full)).not.toThrow();
    expect(full.data[sessionKey]).toBe("old");
    expect(() => storeSession(session, null)).not.toThrow();
  });

  test("a record too large for the storage is kept without the text of clean files on disk", () => {
    const tabs = [
      { id: "c", path: "/d/clean.md", markdown: "x".repeat(500), savedMarkdown: "x".repeat(500), mode: "rich" as const },
      { id: "e", path: "/d/edited.md", markdown: "new", savedMarkdown: "old", mode: "rich" as const },
      { id: "u", path: null, markdown: "draft", savedMarkdown: "draft", mode: "source" as const },
      { id: "b", path: "notes.md", markdown: "browser", savedMarkdown: "browser", mode: "rich" as const },
    ];
    const record = { version: 1 as const, theme: "light" as const, activeIndex: 1, tabs, savedAt: 5 };
    const small = memoryStorage();
    const write = small.setItem.bind(small);
    small.setItem = (key, value) => {
      if (value.length > 600) throw new DOMException("full", "QuotaExceededError");
      write(key, value);
    };
    expect(storeSession(record, small)).toBe("reduced");
    const kept = loadSession(small)!;
    expect(kept.tabs.map((tab) => [tab.markdown, tab.savedMarkdown])).toEqual([
      ["", ""],
      ["new", "old"],
      ["draft", "draft"],
      ["browser", "browser"],
    ]);
    expect(kept).toMatchObject({ activeIndex: 1, savedAt: 5 });
    expect(storeSession(record, memoryStorage())).toBe("whole");
    expect(storeSession(record, null)).toBe("refused");
  });

  test("the reduced record leaves out every clean text on disk and nothing else", () => {
    const tabs = [
      { id: "s", path: "/d/small.md", markdown: "x".repeat(10), savedMarkdown: "x".repeat(10), mode: "rich" as const },
      { id: "e", path: "/d/edited.md", markdown: "z".repeat(20), savedMarkdown: "old", mode: "rich" as const },
      { id: "u", path: null, markdown: "w".repeat(20), savedMarkdown: "w".repeat(20), mode: "source" as const },
    ];
    const record = { version: 1 as const, theme: "light" as const, activeIndex: 0, tabs };
    expect(reduceSession(record).tabs.map((tab) => tab.markdown.length)).toEqual([0, 20, 20]);
  });

  test("records written one after another as the user types read exactly as JSON.stringify writes them", () => {
    const large = "\u00e9\"quoted\"\n\\ \u2028 \ud83d\ude00 \u0000".repeat(2000);
    let text = `# Draft ${large}`;
    const at = (savedAt?: number): StoredSession => ({
      version: 1,
      theme: "dark",
      activeIndex: 1,
      tabs: [
        { id: "clean", path: "/d/big.md", markdown: large, savedMarkdown: large, mode: "rich" },
        { id: "typed", path: null, markdown: text, savedMarkdown: "", mode: "source" },
        { id: 'odd"id', path: "C:\\notes\\a.md", markdown: "", savedMarkdown: "gone\u0000", mode: "rich" },
        { id: "left", path: "/d/left.md", markdown: "", savedMarkdown: "", mode: "rich", textKey: 'k"1' },
      ],
      ...(savedAt === undefined ? {} : { savedAt }),
    });
    // Keys typed one by one, with the page's whole record and the shell's reduced one by turns.
    for (let key = 0; key < 4; key += 1) {
      text += key % 2 ? " " : "x";
      const whole = at(1_700_000_000_000 + key);
      expect(sessionJson(whole)).toBe(JSON.stringify(whole));
      expect(sessionJson(reduceSession(whole))).toBe(JSON.stringify(reduceSession(whole)));
    }
    expect(sessionJson(at())).toBe(JSON.stringify(at()));
    const empty = { version: 1 as const, theme: "system" as const, activeIndex: 0, tabs: [] };
    expect(sessionJson(empty)).toBe(JSON.stringify(empty));
  });

  test("the newer record wins; one without a time counts as oldest", () => {
    const at = (savedAt?: number) => ({ ...session, ...(savedAt === undefined ? {} : { savedAt }) });
    expect(newerSession(at(2), at(1))).toEqual(at(2));
    expect(newerSession(at(1), at(2))).toEqual(at(2));
    expect(newerSession(at(), at(1))).toEqual(at(1));
    expect(newerSession(null, at(1))).toEqual(at(1));
    expect(newerSession(at(1), null)).toEqual(at(1));
    expect(newerSession(null, null)).toBeNull();
    expect(parseSession(JSON.stringify({ ...session, savedAt: "soon" }))).not.toHaveProperty("savedAt");
  });

  test("defaults to the page's localStorage", () => {
    expect(pageStorage()).toBe(window.localStorage);
    localStorage.clear();
    storeSession(session);
    expect(localStorage.getItem(sessionKey)).toBe(JSON.stringify(session));
    expect(loadSession()).toEqual(session);
    localStorage.clear();
  });
});

describe("clean texts kept apart", () => {
  const clean = (id: string, path: string | null, text: string, saved = text) => ({
    id,
    path,
    markdown: text,
    savedMarkdown: saved,
    mode: "rich" as const,
  });
  const session = (...tabs: ReturnType<typeof clean>[]): StoredSession => ({ version: 1, theme: "light", activeIndex: 0, tabs });

  test("only clean texts on disk are kept apart, left out only once written, and written again only when one changes", () => {
    const texts = new CleanTexts();
    const first = session(
      clean("a", "/d/a.md", "A text"),
      clean("e", "/d/e.md", "edited", "saved"),
      clean("u", null, "untitled"),
      clean("b", "notes.md", "browser"),
      clean("gone", "/d/gone.md", "kept", "kept\u0000"),
      clean("empty", "/d/empty.md", ""),
    );
    const wanted = texts.next(first.tabs)!;
    expect([...wanted.values()]).toEqual(["A text"]);
    // Not on disk yet: nothing is left out.
    expect(texts.leaveOut(first)).toBe(first);
    texts.written(wanted);
    const left = texts.leaveOut(first);
    const [key] = wanted.keys();
    expect(left.tabs[0]).toEqual({ ...first.tabs[0], markdown: "", savedMarkdown: "", textKey: key });
    expect(left.tabs.slice(1)).toEqual(first.tabs.slice(1));
    expect(texts.next(first.tabs)).toBeNull();

    // The same tab with other text, or at another path, is not left out under the old key.
    for (const moved of [clean("a", "/d/a.md", "A text, reloaded"), clean("a", "/d/renamed.md", "A text")]) {
      expect(texts.leaveOut(session(moved)).tabs[0]).toBe(moved);
    }
  });

  test("a new text gets a new key; the text it replaces is written once more, then dropped", () => {
    const texts = new CleanTexts();
    const write = (tabs: ReturnType<typeof clean>[]) => {
      const record = texts.next(tabs);
      if (record) texts.written(record);
      return record;
    };
    const before = write([clean("a", "/d/a.md", "one"), clean("b", "/d/b.md", "bee")])!;
    const after = write([clean("a", "/d/a.md", "two"), clean("b", "/d/b.md", "bee")])!;
    const keyOf = (record: Map<string, string>, text: string) => [...record].find(([, value]) => value === text)?.[0];
    expect(keyOf(after, "two")).not.toBe(keyOf(before, "one"));
    expect(keyOf(after, "bee")).toBe(keyOf(before, "bee"));
    expect([...after.values()].sort()).toEqual(["bee", "one", "two"]);
    // An edit, and undoing it, need nothing new; a later change drops what the older records named.
    expect(write([clean("a", "/d/a.md", "three", "two"), clean("b", "/d/b.md", "bee")])).toBeNull();
    expect(write([clean("a", "/d/a.md", "two"), clean("b", "/d/b.md", "bee")])).toBeNull();
    expect([...write([clean("b", "/d/b.md", "bee"), clean("c", "/d/c.md", "sea")])!.values()].sort()).toEqual(["bee", "sea", "two"]);
  });

  test("restore takes a kept text only under the tab's own key, and never another record's older copy", () => {
    const stored = parseCleanTexts(cleanTextsJson(new Map([["k1", "first"], ["k2", "second"]])));
    const tab = (textKey: string | undefined, markdown = "") => ({ ...clean("t", "/d/t.md", markdown), textKey });
    expect(
      [tab("k2"), tab("lost"), tab(undefined), tab("k1", "typed")].map((candidate) => textKeptFor(candidate, stored)),
    ).toEqual(["second", "", "", "typed"]);
    const older = session(clean("t", "/d/t.md", "stale"));
    const newer = { ...session(tab("lost")), savedAt: 2 };
    expect(newerSession(newer, older)?.tabs[0].markdown).toBe("");
  });

  test.each([
    ["nothing", null],
    ["text that is not JSON", "{oops"],
    ["JSON null", "null"],
    ["another version", JSON.stringify({ version: 2, texts: { k: "x" } })],
    ["texts that are not an object", JSON.stringify({ version: 1, texts: "x" })],
  ])("a clean-texts record of %s holds nothing", (_name, text) => {
    expect(parseCleanTexts(text).size).toBe(0);
  });

  test("a clean-texts record keeps only its text values", () => {
    expect([...parseCleanTexts(JSON.stringify({ version: 1, texts: { a: "A", b: 2, c: null } }))]).toEqual([["a", "A"]]);
  });
});
