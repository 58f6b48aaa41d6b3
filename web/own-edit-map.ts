/**
 * Gives the Markdown tokenizer the program's own edit batch in place of the
 * library's, which makes opening a long document take quadratic time (see
 * src/editor/edit-map.ts). Only the libraries' imports are redirected, so the
 * tests can still compare the two.
 */
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const replacement = fileURLToPath(new URL("./src/editor/edit-map.ts", import.meta.url));

export function ownEditMap(): Plugin {
  return {
    name: "own-edit-map",
    enforce: "pre",
    resolveId(source, importer) {
      if (source === "micromark-util-edit-map" && importer?.includes("/node_modules/")) return replacement;
      return null;
    },
  };
}

/**
 * The parser's packages from the program's own imports down to the edit batch's users,
 * which the tests must load through the bundler for the tokenizer to get the program's.
 */
export const editMapUsers = [/[\\/]node_modules[\\/](remark-parse|remark-gfm|remark-math|mdast-util-from-markdown|micromark[^\\/]*)[\\/]/];
