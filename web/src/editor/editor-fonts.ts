/**
 * The formatted editor's type faces, loaded for a document's characters before
 * its view is built. The faces come in parts by script (Latin, Cyrillic, Greek,
 * ...); a part the engine finds missing during the first layout is fetched
 * then, and its arrival restyles and lays out the whole document again, some
 * seconds at 1 MB.
 */

/** The faces the editor's text is set in, as its style sheet names them. */
export const editorFaces = ['16px "Literata Variable"', '14px "IBM Plex Mono"'];

/** The longest an open waits for the faces: a face that never comes only looks wrong for a moment. */
export const fontWaitLimitMs = 1000;

/** Each character of `text` beyond Latin-1 once (the Latin part of every face is loaded with the page). */
export function charactersBeyondLatin(text: string): string {
  const seen = new Set<number>();
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code <= 0xff) continue;
    const point = text.codePointAt(i)!;
    seen.add(point);
    if (point > 0xffff) i++;
  }
  return Array.from(seen, (point) => String.fromCodePoint(point)).join("");
}

/** Faces being loaded; `ready` waits for them, at most `fontWaitLimitMs` from its call. */
export interface LoadingFonts {
  ready(): Promise<void>;
}

/** Starts loading the parts of the editor's faces that `text` needs. */
export function loadEditorFonts(text: string, fonts: FontFaceSet | undefined = globalThis.document?.fonts): LoadingFonts {
  const done: LoadingFonts = { ready: () => Promise.resolve() };
  if (!fonts) return done;
  const sample = "a" + charactersBeyondLatin(text);
  const missing = editorFaces.filter((face) => !fonts.check(face, sample));
  if (missing.length === 0) return done;
  // A face that fails leaves its fallback in place, as the page would without this.
  const loaded = Promise.all(missing.map((face) => fonts.load(face, sample))).then(
    () => {},
    () => {},
  );
  return {
    // The limit starts here, not with the loads: the text's parse may take longer than it.
    async ready() {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, fontWaitLimitMs)));
      await Promise.race([loaded, limit]);
      clearTimeout(timer);
    },
  };
}
