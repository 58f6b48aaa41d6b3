/**
 * Fails the build when a library module this program patches (patches/, applied
 * at install) is not in the bundle as patched: the package left out, moved or
 * inlined elsewhere, or installed without its patch. Each patch writes a marker
 * into the module it changes.
 */
import type { Plugin } from "vite";

interface PatchedModule {
  /** The patch file's package. */
  name: string;
  /** The text the patch adds to each file it changes. */
  marker: string;
  /** Modules whose presence in a bundle means the patched module must be there too. */
  neededBy: RegExp;
}

export const patchedModules: readonly PatchedModule[] = [
  { name: "prosemirror-view", marker: "penrill-patch: child-update-hooks", neededBy: /[\\/]src[\\/]editor[\\/]child-update\.ts$/ },
  // The tokenizer's own modules: wherever the parser goes, the edit batch must be the patched one.
  { name: "micromark-util-edit-map", marker: "penrill-patch: edit-map-tail", neededBy: /[\\/]node_modules[\\/]micromark[\\/]/ },
];

const inPackage = (name: string) => new RegExp(`[\\\\/]node_modules[\\\\/]${name}[\\\\/]`);

/** What is wrong with a bundle made of `ids`, whose code `codeOf` gives, as one message per fault. */
export function patchFaults(ids: readonly string[], codeOf: (id: string) => string | null | undefined): string[] {
  const faults: string[] = [];
  for (const { name, marker, neededBy } of patchedModules) {
    const own = ids.filter((id) => inPackage(name).test(id));
    for (const id of own) {
      if (!codeOf(id)?.includes(marker)) faults.push(`${id} is in the bundle without its patch (patches/${name}+*.patch)`);
    }
    const user = ids.find((id) => neededBy.test(id));
    if (user && own.length === 0) faults.push(`${name} is not in the bundle as its own module, so its patch is not either (needed by ${user})`);
  }
  return faults;
}

/** The build step that checks the page's and each worker's bundle. */
export function checkPatchedModules(): Plugin {
  return {
    name: "check-patched-modules",
    apply: "build",
    generateBundle(_options, bundle) {
      const ids = new Set<string>();
      for (const output of Object.values(bundle)) if (output.type === "chunk") for (const id of output.moduleIds) ids.add(id);
      const faults = patchFaults([...ids], (id) => this.getModuleInfo(id)?.code);
      if (faults.length) this.error(`library patches missing from the bundle:\n${faults.join("\n")}`);
    },
  };
}
