// @vitest-environment node
import { fileURLToPath } from "node:url";
import { createServer, type ViteDevServer } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const webRoot = fileURLToPath(new URL("..", import.meta.url));
let server: ViteDevServer;

beforeAll(async () => {
  server = await createServer({ root: webRoot, logLevel: "silent" });
  // The configured address, on a free port so that a running development server does not collide.
  expect([server.config.server.host, server.config.server.port, server.config.server.strictPort]).toEqual([
    "127.0.0.1",
    1420,
    true,
  ]);
  await server.close();
  server = await createServer({ root: webRoot, logLevel: "silent", server: { port: 0, strictPort: false, hmr: false } });
  await server.listen();
});

afterAll(() => server?.close());

describe("the development server", () => {
  it("serves the entry page on loopback under the development policy", async () => {
    const address = server.httpServer!.address() as { address: string; port: number };
    expect(address.address).toBe("127.0.0.1");
    const answer = await fetch(`http://127.0.0.1:${address.port}/`);
    expect(answer.status).toBe(200);
    expect(answer.headers.get("content-security-policy")).toBe(
      "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; " +
        "img-src 'self' data: http://hvtmedia.localhost hvtmedia:; font-src 'self'; " +
        "connect-src 'self' ipc: http://ipc.localhost ws://127.0.0.1:1420; object-src 'none'; " +
        "base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
    );
    expect(await answer.text()).toContain('<div id="root"></div>');
  });
});
