import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { contentPolicyPlugin } from "./content-policy";
import { caretColourRule } from "./caret-colour-rule";
import { ownEditMap } from "./own-edit-map";

export default defineConfig({
  base: "/",
  publicDir: "public",
  plugins: [react(), contentPolicyPlugin(), ownEditMap()],
  css: { postcss: { plugins: [caretColourRule()] } },
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
  },
});
