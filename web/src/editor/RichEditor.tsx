/** The formatted view: a Crepe editor that hands every change of its text to the store. */
import { memo, startTransition, useEffect, useRef, useState } from "react";
import "./crepe-theme.css";
import "./rich-editor.css";
import { makeFormattedEditor, type FormattedEditor } from "./formatted-editor";
import { afterNextFrame } from "./after-frame";
import { commitHeldEdits, holdEdit } from "./held-edits";
import { parseForOpen, splitFrom } from "./open-parse";
import { loadEditorFonts } from "./editor-fonts";
import type { Root } from "mdast";

/** The tab shown, its text and path, the page theme, and where the editor's text goes. */
export interface RichEditorProps {
  tabId: string;
  initialMarkdown: string;
  documentPath: string | null;
  theme: "light" | "dark";
  onChange(markdown: string): void;
  onReady?(markdown: string): void;
  onError?(message: string): void;
}

const startFailedMessage = "The editor could not start.";

interface Instance {
  alive: boolean;
  destroyed: boolean;
  edited: boolean;
}

// The text is read only when an editor starts, so a new text alone needs no render.
function sameEditorProps(before: RichEditorProps, after: RichEditorProps): boolean {
  return (
    before.tabId === after.tabId &&
    before.theme === after.theme &&
    before.documentPath === after.documentPath &&
    before.onChange === after.onChange &&
    before.onReady === after.onReady &&
    before.onError === after.onError
  );
}

/** Hosts one formatted editor per tab and theme, carrying the text across restarts. */
export const RichEditor = memo(function RichEditor(props: RichEditorProps) {
  const latest = useRef(props);
  latest.current = props;
  const carried = useRef<string | null>(null);
  const column = useRef<HTMLDivElement>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const { tabId, theme } = props;

  useEffect(() => {
    const root = column.current;
    if (!root) return;
    const instance: Instance = { alive: true, destroyed: false, edited: false };
    const handReady = (text: string) => (latest.current.onReady ?? latest.current.onChange)(text);
    const source = carried.current ?? latest.current.initialMarkdown;
    carried.current = null;
    let editor: FormattedEditor | null = null;
    let running = false;
    let settled = false;

    const destroyOnce = () => {
      if (instance.destroyed || !editor) return;
      instance.destroyed = true;
      editor.destroy().catch(() => {});
    };

    const fail = (reason: unknown) => {
      if (!instance.alive) return;
      const message = reason instanceof Error ? reason.message : startFailedMessage;
      setFailure(message);
      latest.current.onError?.(message);
    };

    // The text of the latest edits, handed to the store once the frame showing them is
    // drawn: writing the whole document per key would delay that frame. Until then the
    // hand-over is held, so a save, a close or leaving the page takes it first.
    let pendingHandOver: { release(): void; cancel(): void } | null = null;
    const cancelHandOver = () => {
      pendingHandOver?.release();
      pendingHandOver?.cancel();
      pendingHandOver = null;
    };

    const watchChanges = (started: FormattedEditor) => {
      const view = started.view();
      const base = view.props.dispatchTransaction;
      const handOver = () => {
        cancelHandOver();
        if (!instance.alive) return;
        try {
          const text = started.markdown();
          // What the store re-renders (counts, title, marks) may yield to the next key.
          startTransition(() => latest.current.onChange(text));
        } catch {
          // A text that cannot be written now is written with the next change.
        }
      };
      view.setProps({
        dispatchTransaction(tr) {
          if (base) base.call(view, tr);
          else view.updateState(view.state.apply(tr));
          if (!tr.docChanged || tr.getMeta("addToHistory") === false) return;
          instance.edited = true;
          if (!instance.alive || pendingHandOver) return;
          pendingHandOver = { release: holdEdit(handOver), cancel: afterNextFrame(handOver) };
        },
      });
    };

    // The faces load while the text is parsed.
    const fonts = loadEditorFonts(source);
    // A long text is parsed over workers first; the editor is made once that parse is in.
    const begin = (parsed: Root | undefined) => {
      if (!instance.alive) return;
      try {
        editor = makeFormattedEditor({
          root,
          markdown: source,
          theme,
          documentPath: () => latest.current.documentPath,
          parsed,
          fonts,
        });
      } catch (reason) {
        fail(reason);
        return;
      }
      const started = editor;
      started.start().then(
        () => {
          settled = true;
          if (!instance.alive) {
            destroyOnce();
            return;
          }
          running = true;
          setFailure(null);
          watchChanges(started);
          // Opening changes nothing: an unedited document's text is the text it was opened with.
          if (!instance.edited) handReady(source);
          started.view().focus();
        },
        (reason: unknown) => {
          settled = true;
          if (instance.alive) fail(reason);
          else destroyOnce();
        },
      );
    };
    if (source.length < splitFrom) begin(undefined);
    else parseForOpen(source).then(begin, () => begin(undefined));

    return () => {
      instance.alive = false;
      // The text is handed over below, once.
      cancelHandOver();
      if (running && editor) {
        try {
          commitHeldEdits();
          const text = editor.markdown();
          carried.current = text;
          if (instance.edited) latest.current.onChange(text);
          else handReady(text);
        } catch {
          // Nothing to carry; the next editor starts from the store's text.
        }
      }
      // An editor still starting is destroyed as soon as its start completes.
      if (settled) destroyOnce();
    };
  }, [tabId, theme]);

  return (
    <div className="editor-frame" data-testid="rich-editor">
      {failure !== null ? <p className="editor-error">{failure}</p> : null}
      <div ref={column} className="editor-column editor-root" />
    </div>
  );
}, sameEditorProps);
