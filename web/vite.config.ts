import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { contentPolicyPlugin } from "./content-policy";

export default defineConfig({
  base: "/",
  publicDir: "public",
  plugins: [react(), contentPolicyPlugin()],
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
  },
});
