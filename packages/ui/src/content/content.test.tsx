import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RichText } from "../records";
import { renderWithI18n } from "../testUtils";
import { ProductArt } from "./art";
import { ExternalLink } from "./ExternalLink";
import { columnsFor, visibleRows } from "./gridRange";
import { RichTextView } from "./RichTextView";
import { Tabs } from "./Tabs";
import { VirtualGrid } from "./VirtualGrid";

afterEach(() => vi.restoreAllMocks());

describe("ExternalLink", () => {
  it("shows only the text of an address that is not https", () => {
    const { container } = renderWithI18n(<ExternalLink href="http://harventa.example" onOpenLink={() => {}}>sito</ExternalLink>);
    expect(container.innerHTML).toBe("sito");
  });

  it("hands an https address to the caller on click and middle click, never navigating itself", () => {
    const onOpenLink = vi.fn();
    renderWithI18n(<ExternalLink href="https://harventa.example/faro" onOpenLink={onOpenLink}>sito</ExternalLink>);
    const link = screen.getByRole("link", { name: "sito (si apre nel browser)" });
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    expect(fireEvent.click(link)).toBe(false);
    expect(fireEvent(link, new MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 1 }))).toBe(false);
    expect(fireEvent(link, new MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 2 }))).toBe(true);
    expect(onOpenLink.mock.calls).toEqual([["https://harventa.example/faro"], ["https://harventa.example/faro"]]);
  });
});

describe("RichTextView", () => {
  it("renders paragraphs and lists, nests inlines and shows nothing for kinds it does not know", () => {
    const onOpenLink = vi.fn();
    const doc = {
      blocks: [
        {
          type: "paragraph",
          content: [
            { type: "text", text: "Vedi " },
            { type: "strong", content: [{ type: "link", href: "https://harventa.example", content: [{ type: "text", text: "il sito" }] }] },
            { type: "line_break" },
            { type: "emphasis", content: [{ type: "text", text: "fine" }] },
            { type: "image", src: "x" },
          ],
        },
        { type: "list", ordered: false, items: [[{ type: "text", text: "uno" }], [{ type: "text", text: "due" }]] },
        { type: "list", ordered: true, items: [[{ type: "text", text: "primo" }]] },
        { type: "table", rows: 3 },
        { type: "quote" },
      ],
    } as unknown as RichText;
    const { container } = renderWithI18n(<RichTextView doc={doc} onOpenLink={onOpenLink} />);
    const root = container.firstElementChild!;
    expect([...root.children].map((child) => child.tagName)).toEqual(["P", "UL", "OL"]);
    expect(root.querySelector("strong > a.hvt-link")!.textContent).toBe("il sito(si apre nel browser)");
    expect(root.querySelector("p")!.innerHTML.endsWith("<br><em>fine</em>")).toBe(true);
    fireEvent.click(screen.getByRole("link"));
    expect(onOpenLink).toHaveBeenCalledWith("https://harventa.example");
  });
});

describe("Tabs", () => {
  function Sections({ initial }: { initial: string }) {
    const [value, setValue] = useState(initial);
    const tabs = ["uno", "due", "tre"].map((id) => ({ id, label: id, panel: <p>pannello {id}</p> }));
    return <Tabs label="Sezioni" tabs={tabs} value={value} onChange={setValue} />;
  }

  it("selects the first tab for an unknown value and renders only the selected panel", () => {
    render(<Sections initial="altro" />);
    expect(screen.getByRole("tab", { name: "uno" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getAllByRole("tab").map((tab) => tab.tabIndex)).toEqual([0, -1, -1]);
    expect(screen.getByRole("tabpanel").textContent).toBe("pannello uno");
    expect(document.querySelectorAll(".hvt-tabs__panel")).toHaveLength(3);
  });

  it("moves with End, Right (wrapping), Left and Home, focusing the new tab", () => {
    render(<Sections initial="uno" />);
    const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
    screen.getByRole("tab", { name: "uno" }).focus();
    const steps = ["End", "ArrowRight", "ArrowLeft", "Home", "ArrowRight"].map((key) => {
      press(key);
      return document.activeElement!.textContent;
    });
    expect(steps).toEqual(["tre", "uno", "tre", "uno", "due"]);
    expect(screen.getByRole("tabpanel", { name: "due" }).textContent).toBe("pannello due");
  });
});

describe("visible rows of the windowed grid", () => {
  it.each([
    // list width, cell width, gap → columns
    [1000, 300, 20, 3],
    [940, 300, 20, 3],
    [939, 300, 20, 2],
    [200, 300, 20, 1],
    [1000, 0, 20, 1],
  ])("%d px hold %d px cells %d px apart in %d columns", (listWidth, cellWidth, gap, columns) => {
    expect(columnsFor(listWidth, cellWidth, gap)).toBe(columns);
  });

  it.each([
    // top, height, pitch, rows, overscan → range
    [{ top: 100, height: 800, pitch: 300, rows: 334, overscan: 2 }, { first: 0, last: 5 }],
    [{ top: -50_000, height: 800, pitch: 300, rows: 334, overscan: 2 }, { first: 164, last: 172 }],
    [{ top: -99_900, height: 800, pitch: 300, rows: 334, overscan: 2 }, { first: 331, last: 334 }],
    [{ top: 0, height: 800, pitch: 300, rows: 1, overscan: 1 }, { first: 0, last: 1 }],
  ])("%j shows %j", (view, range) => {
    expect(visibleRows(view)).toEqual(range);
  });

  it("changes nothing while the rows have no height", () => {
    expect(visibleRows({ top: 0, height: 800, pitch: 0, rows: 10, overscan: 2 })).toBeNull();
  });
});

describe("VirtualGrid", () => {
  const numbers = (count: number) => Array.from({ length: count }, (_, i) => i);

  function grid(count: number) {
    return render(
      <main data-scroll-root="">
        <VirtualGrid items={numbers(count)} getKey={String} renderItem={(n) => <span>{n}</span>} label="Prodotti" />
      </main>,
    );
  }
  const cells = () => [...document.querySelectorAll(".hvt-vgrid__cell")].map((cell) => Number(cell.textContent));
  const list = () => screen.getByRole("list", { name: "Prodotti" });
  const layout = () => ["columns", "rows", "first"].map((name) => list().style.getPropertyValue(`--hvt-vgrid-${name}`));

  /** Lays out cells of 300 × 280 px, 20 px apart, in a 1000 px list inside an 800 px main region scrolled by `scroll`. */
  function layOut(scroll: { top: number }) {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const box = (top: number, width: number, height: number) => ({ top, left: 0, width, height }) as DOMRect;
      if (this.classList.contains("hvt-vgrid__probe")) return box(0, 300, 280);
      if (this.classList.contains("hvt-vgrid__list")) return box(100 - scroll.top, 1000, 0);
      return box(0, 1000, 800);
    });
    const computed = window.getComputedStyle;
    vi.spyOn(window, "getComputedStyle").mockImplementation((element) => {
      const style = computed(element);
      if (element.classList.contains("hvt-vgrid__list")) Object.defineProperty(style, "rowGap", { value: "20px" });
      return style;
    });
    Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 800 });
  }

  afterEach(() => {
    delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight;
  });

  it("renders an empty list for no items and the first three items before any measurement", () => {
    grid(0);
    expect(cells()).toEqual([]);
    document.body.replaceChildren();
    grid(10);
    expect(cells()).toEqual([0, 1, 2]);
    expect(layout()).toEqual(["1", "10", "0"]);
  });

  it("lays 10 items in 3 columns and 4 rows, each cell placed in the whole list", () => {
    layOut({ top: 0 });
    grid(10);
    expect(layout()).toEqual(["3", "4", "0"]);
    expect(cells()).toEqual(numbers(10));
    const last = document.querySelector(".hvt-vgrid__cell:last-child")!;
    expect([last.getAttribute("aria-setsize"), last.getAttribute("aria-posinset")]).toEqual(["10", "10"]);
  });

  it("renders only the rows in view and two on each side as the main region scrolls", () => {
    const scroll = { top: 0 };
    layOut(scroll);
    grid(1000);
    expect(cells()).toEqual(numbers(15));
    scroll.top = 50_000;
    act(() => void screen.getByRole("main").dispatchEvent(new Event("scroll")));
    // Rows 166 to 168 are in view: rows 164 to 170 are rendered.
    expect(layout()).toEqual(["3", "334", "164"]);
    expect(cells()).toEqual(numbers(21).map((i) => 492 + i));
  });
});

describe("ProductArt", () => {
  it("falls back to the tinted placeholder once an address fails, and tries a new address", () => {
    const props = { seed: "reverb", alt: "Icona", mark: "RP" };
    const { rerender } = renderWithI18n(<ProductArt url="http://hvtmedia.localhost/media/a.png" {...props} />);
    fireEvent.error(screen.getByRole("img", { name: "Icona" }));
    const placeholder = screen.getByRole("img", { name: "Icona (immagine segnaposto)" });
    expect(placeholder.textContent).toBe("RP");
    rerender(<ProductArt url="http://hvtmedia.localhost/media/a.png" {...props} />);
    expect(screen.queryByRole("img", { name: "Icona" })).toBeNull();
    rerender(<ProductArt url="http://hvtmedia.localhost/media/b.png" {...props} variant="banner" />);
    const image = screen.getByRole<HTMLImageElement>("img", { name: "Icona" });
    expect([image.getAttribute("src"), image.getAttribute("loading"), image.getAttribute("decoding")]).toEqual([
      "http://hvtmedia.localhost/media/b.png",
      "lazy",
      "async",
    ]);
  });

  it("notes a placeholder banner as such; an icon placeholder has no note", () => {
    renderWithI18n(
      <>
        <ProductArt url={null} seed="a" alt="Copertina" mark="A" variant="banner" />
        <ProductArt url={null} seed="a" alt="Icona" mark="A" />
      </>,
    );
    expect([...document.querySelectorAll(".hvt-art__note")].map((note) => note.textContent)).toEqual(["Segnaposto"]);
  });
});
