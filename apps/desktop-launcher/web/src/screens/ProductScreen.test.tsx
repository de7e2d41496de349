import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { productActions, productCard, productDetail } from "@harventa/ui/test-fixtures";
import { fakeApi, pending, renderLauncher } from "../testing";
import { ProductScreen } from "./ProductScreen";

describe("ProductScreen", () => {
  it("shows the back link above its placeholder, then the error with its code's text and a retry", async () => {
    const api = fakeApi();
    api.getProduct.mockReturnValue(pending());
    const { unmount } = renderLauncher(<ProductScreen id="demo-faro-eq" />, api);
    const back = screen.getByRole("link", { name: "Torna al catalogo" });
    expect(back.getAttribute("href")).toBe("#/catalog");
    expect(back.nextElementSibling!.getAttribute("aria-busy")).toBe("true");
    unmount();
    api.getProduct.mockRejectedValue({ code: "not_found", retryable: false, issues: [] });
    renderLauncher(<ProductScreen id="demo-gone" />, api);
    await act(async () => {});
    const alert = screen.getByRole("alert");
    expect(alert.previousElementSibling!.textContent).toBe("Torna al catalogo");
    expect(alert.textContent).toContain("Elemento non trovato.");
    fireEvent.click(screen.getByRole("button", { name: "Riprova" }));
    expect(api.getProduct.mock.calls).toEqual([["demo-faro-eq"], ["demo-gone"], ["demo-gone"]]);
  });

  it("shows the product, runs its actions through the store and opens links in the browser", async () => {
    const api = fakeApi();
    const actions = productActions({ state: "installed", primary: { action: "open", enabled: true }, secondary: ["uninstall"] });
    api.getProduct.mockResolvedValue(productDetail({ card: productCard({ actions }) }));
    renderLauncher(<ProductScreen id="demo-faro-eq" />, api);
    await act(async () => {});
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Faro EQ");
    fireEvent.click(screen.getByRole("button", { name: "Apri" }));
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Apri" }).disabled).toBe(true);
    await act(async () => {});
    expect(api.openProduct).toHaveBeenCalledWith("demo-faro-eq");
    expect(api.getProduct).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole("button", { name: "Pagina ufficiale" }));
    await act(async () => {});
    expect(api.openExternalLink).toHaveBeenCalledWith("https://harventa.example/products/faro-eq");
  });
});
