import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    projects: [
      { test: { name: "ui", root: "packages/ui", environment: "jsdom", setupFiles: ["./src/testSetup.ts"] } },
      "apps/desktop-launcher/web",
    ],
  },
});
