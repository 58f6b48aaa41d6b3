import { afterEach, expect, test, vi } from "vitest";
import { charactersBeyondLatin, editorFaces, fontWaitLimitMs, loadEditorFonts } from "./editor-fonts";

test.each([
  ["plain ASCII and Latin-1 need nothing", "Café, naïve — no: only ASCII é ü ß", "—"],
  ["each character once, in first-seen order", "Привет, мир. Привет!", "Приветм"],
  ["Greek and Cyrillic side by side", "α β Ж α", "αβЖ"],
  ["a character beyond the basic plane stays whole", "go 🚀 and 🚀 𝔸", "🚀𝔸"],
  ["an empty text", "", ""],
])("characters beyond Latin-1: %s", (_, text, expected) => {
  expect(charactersBeyondLatin(text)).toBe(expected);
});

// A face set whose faces are loaded when `loadedFaces` names them.
function faceSet(loadedFaces: string[], load: (face: string, text: string) => Promise<unknown>) {
  return {
    check: vi.fn((face: string) => loadedFaces.includes(face)),
    load: vi.fn(load),
  } as unknown as FontFaceSet & { load: ReturnType<typeof vi.fn> };
}

afterEach(() => {
  vi.useRealTimers();
});

test("only the faces not yet loaded are asked for, with the document's own characters", async () => {
  const fonts = faceSet([editorFaces[1]], async () => []);
  await loadEditorFonts("Hello Ж and λ", fonts).ready();
  expect(fonts.load).toHaveBeenCalledTimes(1);
  expect(fonts.load).toHaveBeenCalledWith(editorFaces[0], "aЖλ");
});

test("nothing is loaded or waited for when every face is in", async () => {
  const fonts = faceSet(editorFaces, async () => []);
  await loadEditorFonts("Ж", fonts).ready();
  expect(fonts.load).not.toHaveBeenCalled();
});

test.each([
  ["a face that fails", () => Promise.reject(new Error("no such font"))],
  ["a face that never arrives", () => new Promise(() => {})],
])("an open never waits past the limit for %s", async (_, load) => {
  vi.useFakeTimers();
  const fonts = faceSet([], load);
  let ready = false;
  void loadEditorFonts("Ж", fonts).ready().then(() => (ready = true));
  await vi.advanceTimersByTimeAsync(fontWaitLimitMs);
  expect(ready).toBe(true);
});
