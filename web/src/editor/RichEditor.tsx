/** The formatted view: a Crepe editor that hands every change of its text to the store. */
import { memo, startTransition, useEffect, useLayoutEffect, useRef, useState } from "react";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import "./crepe-theme.css";
import "./rich-editor.css";
import { makeFormattedEditor, type FormattedEditor } from "./formatted-editor";
import { whenKeysRest } from "./keys-rest";
import { commitHeldEdits, holdEdit } from "./held-edits";
import { parseForOpen, splitFrom } from "./open-parse";
import { loadEditorFonts } from "./editor-fonts";
import { bringLineTo, scrollerOf, topInView, type CaretPlace, type PlaceBook } from "./caret-place";
import { documentPositionOf, sourceOffsetOf } from "./place-map";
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
  /** Kept out of sight (a recently used tab), ready to be shown again as it was. */
  hidden?: boolean;
  /** Where the tab's place is kept while no editor of it runs. */
  places?: PlaceBook;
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
    before.onError === after.onError &&
    before.hidden === after.hidden &&
    before.places === after.places
  );
}

/** Puts the caret at the stored text's offsets of `place`. */
function selectPlace(view: EditorView, markdown: string, place: CaretPlace) {
  const doc = view.state.doc;
  const head = documentPositionOf(doc, markdown, place.head);
  const anchor = place.anchor === place.head ? head : documentPositionOf(doc, markdown, place.anchor);
  const selection = TextSelection.between(doc.resolve(anchor), doc.resolve(head));
  view.dispatch(view.state.tr.setSelection(selection).setMeta("addToHistory", false));
}

/** Where the caret of `view` stands in its stored text `markdown`. */
function placeIn(view: EditorView, markdown: string, top: number | null): CaretPlace {
  const { anchor, head } = view.state.selection;
  const doc = view.state.doc;
  const headOffset = sourceOffsetOf(doc, head, markdown);
  return { anchor: anchor === head ? headOffset : sourceOffsetOf(doc, anchor, markdown), head: headOffset, top };
}

/** How far below the top of the view the caret's line stands, or null when out of view. */
function caretTop(view: EditorView): number | null {
  const scroller = scrollerOf(view.dom);
  if (!scroller || !view.dom.isConnected) return null;
  return topInView(scroller, view.coordsAtPos(view.state.selection.head).top);
}

/** Scrolls the caret's line to where it stood on screen when the user left. */
function scrollToPlace(view: EditorView, place: CaretPlace) {
  const scroller = scrollerOf(view.dom);
  if (scroller) bringLineTo(scroller, view.coordsAtPos(view.state.selection.head).top, place.top);
}

/** Hosts one formatted editor per tab and theme, carrying the text and the caret's place across restarts. */
export const RichEditor = memo(function RichEditor(props: RichEditorProps) {
  const latest = useRef(props);
  latest.current = props;
  const carried = useRef<string | null>(null);
  const column = useRef<HTMLDivElement>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const { tabId, theme } = props;
  const hidden = props.hidden ?? false;
  const shownView = useRef<EditorView | null>(null);
  // Hands the text over and notes the place, once per editor.
  const leave = useRef<(() => void) | null>(null);
  // A place taken up while out of sight, scrolled to once shown.
  const placeToShow = useRef<CaretPlace | null>(null);
  const hiddenNow = useRef(hidden);
  hiddenNow.current = hidden;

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

    // The text of the latest edits, handed to the store once the keys rest: writing the
    // whole document per key would delay the frames of the keys after it. Until then the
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
          pendingHandOver = { release: holdEdit(handOver), cancel: whenKeysRest(handOver) };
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
          const view = started.view();
          shownView.current = view;
          const place = latest.current.places?.placeOf(tabId) ?? null;
          if (place) selectPlace(view, source, place);
          if (hiddenNow.current) {
            view.dom.setAttribute("tabindex", "-1");
            placeToShow.current = place;
            return;
          }
          view.focus();
          if (place) scrollToPlace(view, place);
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

    // Leaving hands the text over and notes the caret's place: from the layout effect below,
    // while the editor is still on the page and before the next view of the tab opens.
    let left = false;
    leave.current = () => {
      if (left) return;
      left = true;
      instance.alive = false;
      cancelHandOver();
      if (!running || !editor) return;
      try {
        commitHeldEdits();
        const text = editor.markdown();
        carried.current = text;
        if (instance.edited) latest.current.onChange(text);
        else handReady(text);
        const view = editor.view();
        latest.current.places?.keep(tabId, placeIn(view, text, hiddenNow.current ? null : caretTop(view)));
      } catch {
        // Nothing to carry; the next editor starts from the store's text.
      }
    };
    return () => {
      leave.current?.();
      leave.current = null;
      shownView.current = null;
      // An editor still starting is destroyed as soon as its start completes.
      if (settled) destroyOnce();
    };
  }, [tabId, theme]);

  useLayoutEffect(() => () => leave.current?.(), [tabId, theme]);

  // Out of sight the editor keeps its document, caret, undo history, layout and scroll: it
  // only lies under the shown one, left out of keyboard order and of what assistive tools read.
  const wasHidden = useRef(hidden);
  useLayoutEffect(() => {
    const view = shownView.current;
    // Text held in a field of the editor going out of sight reaches its tab now, as a switch always gave.
    if (hidden && !wasHidden.current) commitHeldEdits();
    if (view) {
      if (hidden) view.dom.setAttribute("tabindex", "-1");
      else view.dom.removeAttribute("tabindex");
    }
    if (wasHidden.current && !hidden && view) {
      view.focus();
      if (placeToShow.current) scrollToPlace(view, placeToShow.current);
      placeToShow.current = null;
    }
    wasHidden.current = hidden;
  }, [hidden]);

  return (
    <div className="editor-frame scroll-frame" data-testid="rich-editor" hidden={hidden} aria-hidden={hidden || undefined}>
      {failure !== null ? <p className="editor-error">{failure}</p> : null}
      <div ref={column} className="editor-column editor-root" />
    </div>
  );
}, sameEditorProps);
