/**
 * Makes the editor view update the document's blocks over the changed range
 * only (see src/editor/child-update.ts): the view's module calls the
 * program's function first and hands it the classes it needs, and tells it
 * which descs are damaged.
 */
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const implementation = fileURLToPath(new URL("./src/editor/child-update.ts", import.meta.url));
const viewModule = /[\\/]node_modules[\\/]prosemirror-view[\\/]dist[\\/]index\.js$/;
const childrenEntry = "    updateChildren(view, pos) {\n";
const damageEntry = "    markParentDamage() {\n";

/** `code` with `call` put at the start of the body that `entry` opens, which must appear once. */
function callAfter(code: string, entry: string, call: string): string {
  const at = code.indexOf(entry);
  if (at < 0 || code.indexOf(entry, at + 1) >= 0) throw shapeChanged();
  return code.slice(0, at + entry.length) + call + code.slice(at + entry.length);
}

const shapeChanged = () => new Error("own-child-update: prosemirror-view's child update has changed shape; review src/editor/child-update.ts");

/** Adds the calls to the view's module, failing the build when the view's code no longer has the expected shape. */
export function ownChildUpdate(): Plugin {
  return {
    name: "own-child-update",
    enforce: "pre",
    transform(code, id) {
      if (!viewModule.test(id.split("?")[0])) return null;
      if (!/^class ViewTreeUpdater /m.test(code) || !/^class WidgetViewDesc /m.test(code) || !/^class DecorationSet /m.test(code)) throw shapeChanged();
      let out = callAfter(code, childrenEntry, "        if (__ownDocumentChildren(this, view, pos, __ownViewInternals)) return;\n");
      out = callAfter(out, damageEntry, "        __ownNoteDamage(this);\n");
      return {
        code:
          `import { updateDocumentChildren as __ownDocumentChildren, noteDamage as __ownNoteDamage } from ${JSON.stringify(implementation)};\n` +
          out +
          "\nconst __ownViewInternals = { ViewTreeUpdater, NodeViewDesc, WidgetViewDesc, DecorationSet };\n",
        map: null,
      };
    },
  };
}

/** The view's package, which the tests must load through the bundler for it to get the calls. */
export const childUpdateUsers = [/[\\/]node_modules[\\/]prosemirror-view[\\/]/];
