/**
 * The formatted view, loaded on first use: Crepe, ProseMirror, CodeMirror and
 * KaTeX stay out of the first chunk, so the window paints its frame and the
 * source or welcome view before any of them is fetched or compiled.
 */
import { lazy, Suspense } from "react";
import type { RichEditorProps } from "./RichEditor";

/** Fetches the formatted editor's code; later calls share the first fetch. */
export const loadRichEditor = () => import("./RichEditor");

const Loaded = lazy(() => loadRichEditor().then((module) => ({ default: module.RichEditor })));

/** The formatted editor, with an empty frame in its place while its code loads. */
export function LazyRichEditor(props: RichEditorProps) {
  return (
    <Suspense fallback={<div className="editor-frame" data-testid="rich-editor-loading" />}>
      <Loaded {...props} />
    </Suspense>
  );
}
