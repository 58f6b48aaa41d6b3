import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { editMapUsers, ownEditMap } from "./own-edit-map";
import { childUpdateUsers, ownChildUpdate } from "./own-child-update";

export default defineConfig({
  plugins: [react(), ownEditMap(), ownChildUpdate()],
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/editor/jsdom-setup.ts"],
    // The tokenizer's and the view's packages go through the bundler, so the tests run them as the program does.
    server: { deps: { inline: [...editMapUsers, ...childUpdateUsers] } },
  },
});
