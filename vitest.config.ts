import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    projects: [{ test: { name: "ui", root: "packages/ui" } }, "apps/desktop-launcher/web"],
  },
});
