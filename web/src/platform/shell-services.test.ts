import { afterEach, describe, expect, test } from "vitest";
import { loadShellServices } from "./desktop";

type Globals = { __PENRILL_INTERNALS__?: unknown };
const globals = globalThis as unknown as Globals;

afterEach(() => {
  delete globals.__PENRILL_INTERNALS__;
});

function recordCalls(answer: unknown = null) {
  const calls: Array<[string, unknown]> = [];
  globals.__PENRILL_INTERNALS__ = {
    metadata: { currentWindow: { label: "main" } },
    invoke: (command: string, args: unknown) => {
      calls.push([command, args]);
      return Promise.resolve(answer);
    },
  };
  return calls;
}

describe("shell services", () => {
  test("address the current window and pass dialog options through", async () => {
    const calls = recordCalls();
    const services = await loadShellServices();
    await services.setWindowTitle("notes \u2022 \u2014 Penrill");
    await services.destroyWindow();
    await services.openExternalUrl("https://example.com/");
    await services.showSaveDialog({ defaultPath: "untitled.md", filters: [{ name: "Markdown", extensions: ["md"] }] });
    expect(calls).toEqual([
      ["plugin:window|set_title", { label: "main", value: "notes \u2022 \u2014 Penrill" }],
      ["plugin:window|destroy", { label: "main" }],
      ["plugin:opener|open_url", { url: "https://example.com/" }],
      ["plugin:dialog|save", { options: { defaultPath: "untitled.md", filters: [{ name: "Markdown", extensions: ["md"] }] } }],
    ]);
  });

  test("a cancelled open dialog resolves with null", async () => {
    recordCalls(null);
    const services = await loadShellServices();
    await expect(services.showOpenDialog({ multiple: true })).resolves.toBeNull();
  });
});
