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
const entry = "    updateChildren(view, pos) {\n";
const damageEntry = "    markParentDamage() {\n";

/** Adds the call to the view's child update, failing the build when the view's code no longer has the expected shape. */
export function ownChildUpdate(): Plugin {
  return {
    name: "own-child-update",
    enforce: "pre",
    transform(code, id) {
      if (!viewModule.test(id.split("?")[0])) return null;
      const at = code.indexOf(entry);
      const damageAt = code.indexOf(damageEntry);
      if (
        at < 0 ||
        code.indexOf(entry, at + 1) >= 0 ||
        damageAt < 0 ||
        code.indexOf(damageEntry, damageAt + 1) >= 0 ||
        !/^class ViewTreeUpdater /m.test(code) ||
        !/^class WidgetViewDesc /m.test(code) ||
        !/^class DecorationSet /m.test(code)
      )
        throw new Error("own-child-update: prosemirror-view's child update has changed shape; review src/editor/child-update.ts");
      const hooks = [
        [at + entry.length, "        if (__ownDocumentChildren(this, view, pos, __ownViewInternals)) return;\n"],
        [damageAt + damageEntry.length, "        __ownNoteDamage(this);\n"],
      ] as const;
      let out = `import { updateDocumentChildren as __ownDocumentChildren, noteDamage as __ownNoteDamage } from ${JSON.stringify(implementation)};\n`;
      let from = 0;
      for (const [place, hook] of [...hooks].sort((x, y) => x[0] - y[0])) {
        out += code.slice(from, place) + hook;
        from = place;
      }
      out += code.slice(from) + "\nconst __ownViewInternals = { ViewTreeUpdater, NodeViewDesc, WidgetViewDesc, DecorationSet };\n";
      return { code: out, map: null };
    },
  };
}

/** The view's package, which the tests must load through the bundler for it to get the call. */
export const childUpdateUsers = [/[\\/]node_modules[\\/]prosemirror-view[\\/]/];
