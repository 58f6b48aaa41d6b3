import { afterEach, describe, expect, it, vi } from "vitest";
import { loadWorkspace, storeWorkspace, workspaceKey } from "./workspace-record";

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("loadWorkspace", () => {
  const defaults = { rootPath: null, paneOpen: false, expanded: [] };
  it.each([
    ["no record", null, defaults],
    ["unparsable text", "{not json", defaults],
    ["a stored null", "null", defaults],
    ["a stored list", "[1,2]", defaults],
    [
      "a full record",
      JSON.stringify({ rootPath: "/home/a/notes", paneOpen: true, expanded: ["b", "a/c"] }),
      { rootPath: "/home/a/notes", paneOpen: true, expanded: ["b", "a/c"] },
    ],
    [
      "values of the wrong type",
      JSON.stringify({ rootPath: 7, paneOpen: "true", expanded: "a" }),
      defaults,
    ],
    [
      "non-text expansion entries",
      JSON.stringify({ paneOpen: 1, expanded: ["a", 3, null, "b"] }),
      { rootPath: null, paneOpen: false, expanded: ["a", "b"] },
    ],
  ])("%s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(workspaceKey, stored);
    expect(loadWorkspace()).toEqual(expected);
  });

  it("gives the defaults when storage cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(loadWorkspace()).toEqual(defaults);
  });
});

describe("storeWorkspace", () => {
  it("writes a record that reads back the same", () => {
    const record = { rootPath: "/srv/docs", paneOpen: true, expanded: ["z", "a"] };
    storeWorkspace(record);
    expect(loadWorkspace()).toEqual(record);
  });

  it("ignores a failing write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => storeWorkspace({ rootPath: null, paneOpen: true, expanded: [] })).not.toThrow();
  });
});
