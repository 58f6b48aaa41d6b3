import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { contentPolicyPlugin } from "./content-policy";
import { caretColourRule } from "./caret-colour-rule";
import { ownEditMap } from "./own-edit-map";
import { workerBuilds } from "./worker-builds";

export default defineConfig({
  base: "/",
  publicDir: "public",
  plugins: [react(), contentPolicyPlugin(), ownEditMap()],
  css: { postcss: { plugins: [caretColourRule()] } },
  // Module workers, and the diagram frame's script, which loads the diagram library's parts on demand.
  // The page's plugins do not reach worker bundles: the parse worker needs the edit batch too.
  worker: { format: "es", plugins: () => [ownEditMap(), workerBuilds()] },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
  },
});
