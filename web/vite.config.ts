import { defaultClientConditions, defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { contentPolicyPlugin } from "./content-policy";
import { checkPatchedModules } from "./patched-modules";

export default defineConfig({
  base: "/",
  publicDir: "public",
  plugins: [react(), contentPolicyPlugin(), checkPatchedModules()],
  // The parser runs in the page and in workers: packages resolve to the builds that run in both
  // (the character-reference decoder's browser build reads through `document`, which a worker has not).
  resolve: { conditions: ["worker", ...defaultClientConditions] },
  // Module workers, and the diagram frame's script, which loads the diagram library's parts on demand.
  // The page's plugins do not reach worker bundles: the parse worker's is checked for the patched edit batch too.
  worker: { format: "es", plugins: () => [checkPatchedModules()] },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
  },
});
