import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/editor/jsdom-setup.ts", "src/test-waits.ts"],
    // The time a test needs on a busy machine (see src/test-waits.ts).
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
