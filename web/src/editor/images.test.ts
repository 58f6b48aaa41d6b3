import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { proxyImageUrl, readFileAsDataUrl } from "./images";

const invoke = vi.fn();

function enterDesktop() {
  Object.defineProperty(window, "__PENRILL_DESKTOP__", { value: true, configurable: true });
  Object.defineProperty(window, "__PENRILL_INTERNALS__", {
    value: { invoke, metadata: { currentWindow: { label: "main" }, currentWebview: { label: "main" } } },
    configurable: true,
  });
}

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__PENRILL_DESKTOP__;
  delete (window as unknown as Record<string, unknown>).__PENRILL_INTERNALS__;
  invoke.mockReset();
});

describe("proxyImageUrl in the desktop shell", () => {
  beforeEach(() => {
    enterDesktop();
    invoke.mockImplementation(async (_cmd: string, args: { path: string }) => `data:image/png;base64,${btoa(args.path)}`);
  });

  test.each([
    ["relative beside a saved file", "pics/a.png", "/home/u/notes/doc.md", "/home/u/notes/pics/a.png"],
    ["parent folder", "../b.png", "/home/u/notes/doc.md", "/home/u/b.png"],
    ["absolute address", "/srv/c.png", "/home/u/notes/doc.md", "/srv/c.png"],
    ["absolute address in a never-saved tab", "/srv/d.png", null, "/srv/d.png"],
  ])("%s is read natively", async (_name, url, documentPath, expectedPath) => {
    expect(await proxyImageUrl(url, documentPath)).toBe(`data:image/png;base64,${btoa(expectedPath)}`);
    expect(invoke).toHaveBeenCalledWith("read_image_data_url", { path: expectedPath });
  });

  test.each([
    ["https address", "https://example.com/a.png", "/home/u/doc.md"],
    ["HTTP in capitals", "HTTP://example.com/a.png", "/home/u/doc.md"],
    ["data URL", "data:image/png;base64,AAAA", "/home/u/doc.md"],
    ["blob URL", "blob:http://x/1", "/home/u/doc.md"],
    ["relative in a never-saved tab", "a.png", null],
    ["relative in the guide", "a.png", "corvel:guide"],
  ])("%s keeps its written address", async (_name, url, documentPath) => {
    expect(await proxyImageUrl(url, documentPath)).toBe(url);
    expect(invoke).not.toHaveBeenCalled();
  });

  test("a failed read keeps the written address and is tried again next time", async () => {
    invoke.mockRejectedValueOnce("No such file");
    expect(await proxyImageUrl("gone.png", "/tmp/x/doc.md")).toBe("gone.png");
    expect(await proxyImageUrl("gone.png", "/tmp/x/doc.md")).toBe(`data:image/png;base64,${btoa("/tmp/x/gone.png")}`);
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});

test("outside the desktop shell every address is kept", async () => {
  expect(await proxyImageUrl("a.png", "/home/u/doc.md")).toBe("a.png");
  expect(invoke).not.toHaveBeenCalled();
});

test("readFileAsDataUrl gives the file's data URL", async () => {
  const url = await readFileAsDataUrl(new Blob(["hi"], { type: "image/png" }));
  expect(url).toBe("data:image/png;base64,aGk=");
});
