import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

// Served with the development server only; the native shell serves the built page under its own policy.
const DEVELOPMENT_POLICY =
  "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; " +
  "img-src 'self' data: http://hvtmedia.localhost hvtmedia:; font-src 'self'; " +
  "connect-src 'self' ipc: http://ipc.localhost ws://127.0.0.1:1420; object-src 'none'; " +
  "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
    emptyOutDir: true,
    // One script and one stylesheet: nothing inlined into the entry page, no extra chunks.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: {
    host: "127.0.0.1",
    port: 1420,
    strictPort: true,
    headers: { "Content-Security-Policy": DEVELOPMENT_POLICY },
  },
  test: {
    name: "web",
    environment: "jsdom",
    setupFiles: ["./src/testSetup.ts"],
  },
});
