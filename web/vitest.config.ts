import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { editMapUsers, ownEditMap } from "./own-edit-map";

export default defineConfig({
  plugins: [react(), ownEditMap()],
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/editor/jsdom-setup.ts"],
    // The tokenizer's packages go through the bundler, so the tests parse as the program does.
    server: { deps: { inline: editMapUsers } },
  },
});
