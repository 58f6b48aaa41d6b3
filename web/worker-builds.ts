/**
 * Gives worker bundles a package's worker build where its browser build needs
 * a page: the character-reference decoder's browser build reads entities
 * through `document`, which a worker has not, so the parse worker would fail
 * as it loads. The bundler's own resolution takes the browser build for
 * workers too.
 */
import { createRequire } from "node:module";
import type { Plugin } from "vite";

const pageOnly = new Set(["decode-named-character-reference"]);
const require = createRequire(import.meta.url);

export function workerBuilds(): Plugin {
  return {
    name: "worker-builds",
    enforce: "pre",
    resolveId(source) {
      // Resolved as Node resolves it: the package's default build, the one its "worker" condition names.
      return pageOnly.has(source) ? require.resolve(source) : null;
    },
  };
}
