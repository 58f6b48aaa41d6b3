/** Builds the formatted editor: Crepe with the program's settings, slash-menu items and extensions. */
import { Crepe } from "@milkdown/crepe";
import { setCodeMirrorTheme } from "@milkdown/crepe/feature/code-mirror";
import { remarkCtx, remarkStringifyOptionsCtx, schemaCtx, editorViewCtx, editorViewOptionsCtx } from "@milkdown/kit/core";
import { ParserState, SerializerState, type RemarkParser } from "@milkdown/kit/transformer";
import type { Root } from "mdast";
import { pastePictures } from "./picture-paste";
import { clearTextInCurrentBlockCommand, syncHeadingIdPlugin, syncListOrderPlugin } from "@milkdown/kit/preset/commonmark";
import { commandsCtx, type CmdKey } from "@milkdown/kit/core";
import type { Ctx } from "@milkdown/kit/ctx";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import { oneDark } from "@codemirror/theme-one-dark";
import { pageBreakExtension, insertPageBreakCommand } from "./extensions/page-break";
import { diagramExtension, insertMermaidCommand } from "./extensions/diagram";
import { imageBlockWithAlt } from "./extensions/image-alt";
import { proxyImageUrl, readFileAsDataUrl } from "./images";
import { createBlockWriter } from "./block-serializer";
import { mendAttentionSeams } from "./attention-seams";
import { sameBlock } from "./text-splice";
import { keepOutOfCommitSelection } from "./commit-selection";
import { holdCaptionEdits } from "./held-edits";
import { layoutSource } from "./source-layout";
import { parseOnce } from "./parse-once";
import { keepSourceText } from "./kept-text";
import { collapseBlankLines } from "./blank-lines";
import { startingSelection } from "./starting-selection";
import { joinSplitLinks } from "./link-marks";
import { dropNestedEmptyLines } from "./nested-empty-lines";
import { keepAlertMarkers } from "./alert-marker";
import { keepLatexFences } from "./latex-fence";
import { plainListItemView } from "./plain-list-item";
import { lazyTable } from "./lazy-table";
import { codeBlockArrows } from "./code-block-arrows";
import { documentEdges } from "./document-edges";
import { lazyMath } from "./lazy-math";
import { headingIdsOnOpen, syncHeadingIds } from "./heading-ids";
import { keepListOrder } from "./list-order";
import { listener } from "@milkdown/kit/plugin/listener";
import { drawnCaret } from "./drawn-caret";
import { loadEditorFonts, type LoadingFonts } from "./editor-fonts";
import { replaceDropLine } from "./drop-indicator";
import { codeBlockStylesFirst } from "./code-block-styles";
import { paperBlocks } from "./paper-blocks";
import { installRangedChildUpdate } from "./child-update";

// Every document view updates its blocks over the changed range only.
installRangedChildUpdate();

/** The placeholder shown in an empty document. */
export const placeholderText = "Write, or type / to insert";

// A dashed line: three short bars in a row.
const pageBreakIcon = `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"><path d="M3 12h4"/><path d="M10 12h4"/><path d="M17 12h4"/></svg>`;
// Two rounded boxes joined by a connector.
const diagramIcon = `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><rect x="3" y="3" width="8" height="6" rx="1.5"/><rect x="13" y="15" width="8" height="6" rx="1.5"/><path d="M7 9v4a2 2 0 0 0 2 2h4"/></svg>`;

/** What the formatted editor needs from its host. */
export interface FormattedEditorOptions {
  root: HTMLElement;
  /** The stored text; the editor is given its laid-out form. */
  markdown: string;
  theme: "light" | "dark";
  documentPath(): string | null;
  /** The parse of the text, made ahead (see `parseForOpen`); the layout parses for itself without it. */
  parsed?: Root;
  /** The faces, asked for ahead with the parse; asked for here without it. */
  fonts?: LoadingFonts;
}

/** A made, not yet started, formatted editor. */
export interface FormattedEditor {
  crepe: Crepe;
  /** Starts the editor; resolves once the editable view exists. */
  start(): Promise<void>;
  /** The document as stored text: the original bytes of untouched blocks, the editor's Markdown for the rest. */
  markdown(): string;
  /** The editor's ProseMirror view (only after start). */
  view(): EditorView;
  destroy(): Promise<unknown>;
}

/** Clears the typed "/" query of the current block, then runs `insert`. */
function clearThen(insert: { key: CmdKey<unknown> }) {
  return (ctx: Ctx) => {
    const commands = ctx.get(commandsCtx);
    commands.call(clearTextInCurrentBlockCommand.key);
    commands.call(insert.key);
  };
}

/** Makes a Crepe editor with the program's configuration and extensions registered in order. */
export function makeFormattedEditor(options: FormattedEditorOptions): FormattedEditor {
  // Asked for before the parse, so the faces arrive while the text is parsed.
  const fonts = options.fonts ?? loadEditorFonts(options.markdown);
  const { layout, tree } = layoutSource(options.markdown, options.parsed);
  const crepe = new Crepe({
    root: options.root,
    defaultValue: layout.editorText,
    features: {
      [Crepe.Feature.AI]: false,
      [Crepe.Feature.TopBar]: false,
      [Crepe.Feature.Placeholder]: true,
      [Crepe.Feature.BlockEdit]: true,
      [Crepe.Feature.CodeMirror]: true,
      [Crepe.Feature.ImageBlock]: true,
      [Crepe.Feature.Cursor]: true,
      [Crepe.Feature.ListItem]: true,
      [Crepe.Feature.LinkTooltip]: true,
      [Crepe.Feature.Toolbar]: true,
      [Crepe.Feature.Table]: true,
      [Crepe.Feature.Latex]: true,
    },
    featureConfigs: {
      [Crepe.Feature.Placeholder]: { text: placeholderText, mode: "doc" },
      [Crepe.Feature.BlockEdit]: {
        buildMenu: (builder) => {
          let text;
          try {
            text = builder.getGroup("text");
          } catch {
            text = builder.addGroup("text", "Text");
          }
          text
            .addItem("page-break", {
              label: "Page break",
              icon: pageBreakIcon,
              onRun: clearThen(insertPageBreakCommand),
            })
            .addItem("diagram", {
              label: "Diagram",
              icon: diagramIcon,
              onRun: clearThen(insertMermaidCommand),
            });
        },
      },
      [Crepe.Feature.CodeMirror]: options.theme === "dark" ? { theme: oneDark } : {},
      // The caret is drawn by the program's own plugin (drawnCaret).
      [Crepe.Feature.Cursor]: { virtual: false },
      [Crepe.Feature.ImageBlock]: {
        onUpload: readFileAsDataUrl,
        inlineOnUpload: readFileAsDataUrl,
        blockOnUpload: readFileAsDataUrl,
        proxyDomURL: (url: string) => proxyImageUrl(url, options.documentPath()),
      },
    },
  });

  crepe.editor.config((ctx) => {
    // Crepe's code blocks default to the dark colour theme (an empty one in the options is
    // filled in from that default, so it is set here); the light page keeps CodeMirror's own look.
    if (options.theme !== "dark") setCodeMirrorTheme([])(ctx);
    // Keep the common Markdown forms rather than the serializer's own defaults.
    ctx.update(remarkStringifyOptionsCtx, (prev) => ({ ...prev, bullet: "-" as const, rule: "-" as const }));
    ctx.update(editorViewOptionsCtx, (prev) => ({ ...prev, handlePaste: pastePictures }));
    headingIdsOnOpen(ctx);
  });
  // The change listener writes the whole document out at start and after edits for
  // listeners this program never registers (the store takes its text from `markdown()`).
  void crepe.editor.remove(listener);
  // The library's heading-id and list-number plugins walk the whole document on every edit.
  void crepe.editor.remove([syncHeadingIdPlugin, syncListOrderPlugin]);
  // Before the extensions, so the caret's arrow keys come first among theirs, as Crepe's did.
  crepe.editor.use(drawnCaret);
  replaceDropLine(crepe.editor);
  if (tree) crepe.editor.use(parseOnce(layout.editorText, tree.root, tree.text));
  crepe.editor.use(pageBreakExtension).use(diagramExtension).use(imageBlockWithAlt).use(plainListItemView).use(lazyTable).use(codeBlockArrows).use(documentEdges).use(lazyMath).use(codeBlockStylesFirst).use(paperBlocks);
  crepe.editor.use(syncHeadingIds).use(keepListOrder);

  let write: ((doc: ProseNode) => string) | null = null;
  let stopHoldingCaptions = () => {};
  return {
    crepe,
    start: async () => {
      // Built after the faces are in, the view is laid out once with its own faces.
      await fonts.ready();
      await crepe.create();
      crepe.editor.action((ctx) => {
        const view = ctx.get(editorViewCtx);
        keepOutOfCommitSelection(view.dom);
        stopHoldingCaptions = holdCaptionEdits(view.dom);
        const schema = ctx.get(schemaCtx);
        const remark = ctx.get(remarkCtx);
        keepLatexFences(schema);
        // The editor's own writer, mended where it would change what a block means.
        const serialize = (doc: ProseNode): string => {
          const tree = new SerializerState(schema).run(doc).build() as unknown as Root;
          joinSplitLinks(tree);
          dropNestedEmptyLines(tree);
          keepAlertMarkers(tree);
          return String(remark.stringify(tree));
        };
        // The editor's own reader, keeping the parse itself (which the editor's transforms change).
        const read = (text: string) => {
          const tree = remark.parse(text) as Root;
          const copy = structuredClone(tree);
          const reader = { parse: () => copy, runSync: (node: Root) => remark.runSync(node, text) } as unknown as RemarkParser;
          return { tree, doc: ParserState.create(schema, reader)(text) };
        };
        // Blocks written anew read back as they show, emphasis beside punctuation included.
        const shows = (text: string, nodes: readonly ProseNode[]) => {
          const { doc } = read(text);
          return doc.childCount === nodes.length && nodes.every((node, k) => sameBlock(doc.child(k), node, true));
        };
        const writer = createBlockWriter(serialize, (text, nodes) => mendAttentionSeams(text, (candidate) => shows(candidate, nodes)));
        const kept = keepSourceText(layout, view.state.doc, writer, { read });
        write = (doc) => {
          try {
            return kept(doc);
          } catch {
            // Never lose the text: the whole document as the editor writes it.
            const text = collapseBlankLines(serialize(doc));
            return layout.ending === "\n" ? text : text.replace(/\n/g, layout.ending);
          }
        };
        view.dispatch(view.state.tr.setSelection(startingSelection(view.state.doc)).setMeta("addToHistory", false));
      });
    },
    markdown: () => crepe.editor.action((ctx) => (write ? write(ctx.get(editorViewCtx).state.doc) : options.markdown)),
    view: () => crepe.editor.action((ctx) => ctx.get(editorViewCtx)),
    destroy: () => {
      stopHoldingCaptions();
      return crepe.destroy();
    },
  };
}
