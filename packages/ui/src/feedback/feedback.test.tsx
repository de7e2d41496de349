import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ICONS } from "../kit/icons";
import { renderWithI18n, translator } from "../testUtils";
import type { QueryResult } from "../useQuery";
import { ProgressBar, wholePercent } from "./ProgressBar";
import { QueryView } from "./QueryView";
import { ErrorBoundary, Notice, Skeleton } from "./states";
import { ToastProvider, useToast, type ToastApi } from "./toasts";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function withToasts() {
  const api: { current?: ToastApi } = {};
  function Grab() {
    api.current = useToast();
    return null;
  }
  renderWithI18n(
    <ToastProvider>
      <Grab />
    </ToastProvider>,
  );
  return api.current!;
}

const messages = () => [...document.querySelectorAll(".hvt-toast__message")].map((node) => node.textContent);

describe("toasts", () => {
  it("keeps the four newest of five, with ids counting from 1", () => {
    const toasts = withToasts();
    const ids: number[] = [];
    act(() => {
      for (const n of [1, 2, 3, 4, 5]) ids.push(toasts.show({ message: `toast ${n}` }));
    });
    expect(ids).toEqual([1, 2, 3, 4, 5]);
    expect(messages()).toEqual(["toast 2", "toast 3", "toast 4", "toast 5"]);
    expect(screen.getByRole("region", { name: "Notifiche" }).children).toHaveLength(4);
  });

  it("stays 6 s on screen not counting the time it is hovered", () => {
    vi.useFakeTimers();
    const toasts = withToasts();
    act(() => void toasts.show({ tone: "success", message: "Installato" }));
    act(() => vi.advanceTimersByTime(2000));
    const toast = document.querySelector(".hvt-toast")!;
    fireEvent.pointerEnter(toast);
    act(() => vi.advanceTimersByTime(10_000));
    expect(messages()).toEqual(["Installato"]);
    fireEvent.pointerLeave(toast);
    act(() => vi.advanceTimersByTime(3999));
    expect(messages()).toEqual(["Installato"]);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual([]);
  });

  it("pauses while the focus is inside, and dismissing a toast that is gone changes nothing", () => {
    vi.useFakeTimers();
    const toasts = withToasts();
    let id = 0;
    act(() => void (id = toasts.show({ message: "Salvato" })));
    fireEvent.focus(screen.getByRole("button", { name: "Chiudi" }));
    act(() => vi.advanceTimersByTime(60_000));
    expect(messages()).toEqual(["Salvato"]);
    fireEvent.blur(screen.getByRole("button", { name: "Chiudi" }));
    act(() => vi.advanceTimersByTime(6000));
    expect(messages()).toEqual([]);
    act(() => void toasts.show({ message: "Altro" }));
    act(() => toasts.dismiss(id));
    expect(messages()).toEqual(["Altro"]);
  });

  it("runs the action then dismisses; the close button only dismisses; danger is an alert", () => {
    const toasts = withToasts();
    const onClick = vi.fn();
    act(() => {
      toasts.show({ tone: "danger", message: "Non riuscito", action: { label: "Riprova", onClick } });
      toasts.show({ tone: "info", message: "Avviato" });
    });
    expect(screen.getByRole("alert").textContent).toContain("Non riuscito");
    expect(screen.getByRole("status").textContent).toContain("Avviato");
    fireEvent.click(screen.getByRole("button", { name: "Riprova" }));
    expect(onClick).toHaveBeenCalledOnce();
    expect(messages()).toEqual(["Avviato"]);
    fireEvent.click(screen.getByRole("button", { name: "Chiudi" }));
    expect(messages()).toEqual([]);
  });

  it("refuses to work without a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Orphan() {
      useToast();
      return null;
    }
    expect(() => render(<Orphan />)).toThrow("useToast() needs a <ToastProvider> above it");
  });
});

describe("Notice", () => {
  it.each([
    ["danger", "alert", "error"],
    ["warning", "status", "warning"],
    ["accent", "status", "info"],
  ] as const)("%s is announced as %s with the %s icon", (tone, role, icon) => {
    render(<Notice tone={tone} title="Titolo" />);
    const notice = screen.getByRole(role);
    expect(notice.querySelector("path")!.getAttribute("d")).toBe(ICONS[icon][0]);
  });
});

describe("ProgressBar", () => {
  function Bar({ value, resetKey }: { value: number | null; resetKey?: string }) {
    return <ProgressBar value={value} label="Download di Faro" resetKey={resetKey} live />;
  }
  const bar = () => screen.getByRole("progressbar", { name: "Download di Faro" });
  const percent = (fraction: number) => translator.number(fraction, { style: "percent" });

  it("never goes back under the same key and starts again with a new one", () => {
    const { rerender } = renderWithI18n(<Bar value={0.6} resetKey="a" />);
    rerender(<Bar value={0.4} resetKey="a" />);
    expect(bar().getAttribute("aria-valuenow")).toBe("60");
    expect(bar().getAttribute("aria-valuetext")).toBe(percent(0.6));
    expect(bar().style.getPropertyValue("--hvt-progress")).toBe("0.6");
    rerender(<Bar value={0.4} resetKey="b" />);
    expect(bar().getAttribute("aria-valuenow")).toBe("40");
    rerender(<Bar value={0.996} resetKey="b" />);
    expect([bar().getAttribute("aria-valuenow"), bar().getAttribute("aria-valuetext")]).toEqual(["99", percent(0.99)]);
    rerender(<Bar value={1.7} resetKey="b" />);
    expect(bar().getAttribute("aria-valuenow")).toBe("100");
    expect(bar().querySelector(".hvt-progress__sheen")).not.toBeNull();
  });

  it.each([
    [0.29, 29],
    [0.996, 99],
    [1, 100],
  ])("counts %s as %s whole percents, never rounding up", (fraction, percent) => {
    expect(wholePercent(fraction)).toBe(percent);
  });

  it("is indeterminate without a value", () => {
    renderWithI18n(<Bar value={null} />);
    expect(bar().hasAttribute("aria-valuenow")).toBe(false);
    expect(bar().getAttribute("aria-valuetext")).toBe("In corso");
    expect(bar().style.getPropertyValue("--hvt-progress")).toBe("1");
    expect(bar().querySelector(".hvt-progress__sheen")).toBeNull();
  });
});

describe("Skeleton", () => {
  it.each([
    [{ variant: "text", lines: 3 }, 3],
    [{ variant: "text", lines: 1 }, 1],
    [{ variant: "title" }, 1],
    [{ variant: "card" }, 4],
  ] as const)("%j draws %i shapes that assistive technology does not read", (props, shapes) => {
    const { container } = render(<Skeleton {...props} />);
    expect(container.querySelectorAll(".hvt-skeleton")).toHaveLength(shapes);
    expect([container.firstElementChild!.getAttribute("aria-hidden"), container.textContent]).toEqual(["true", ""]);
  });
});

describe("QueryView", () => {
  const query = (fields: Partial<QueryResult<string>>): QueryResult<string> => ({
    loading: false,
    stale: false,
    reload: vi.fn(),
    ...fields,
  });
  const offline = { code: "offline", retryable: true, issues: [] };
  const view = (q: QueryResult<string>) =>
    renderWithI18n(
      <QueryView query={q} skeleton={<Skeleton />}>
        {(data) => <p>{data}</p>}
      </QueryView>,
    );

  it("shows the data even when an error came after it from the same inputs", () => {
    view(query({ data: "catalogo", error: offline }));
    expect(screen.getByText("catalogo")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("puts a danger notice with a retry above data kept from other inputs", () => {
    const q = query({ data: "catalogo eq", error: offline, stale: true });
    view(q);
    expect(screen.getByRole("alert").textContent).toContain("Sei offline. Riprova quando torna la connessione.");
    fireEvent.click(screen.getByRole("button", { name: "Riprova" }));
    expect(q.reload).toHaveBeenCalledOnce();
    expect(screen.getByText("catalogo eq")).toBeTruthy();
  });

  it("shows the error's text with a retry without data, and the loading region before any answer", () => {
    view(query({ error: { code: "shell text", retryable: false, issues: [] } }));
    const alert = screen.getByRole("alert");
    expect(alert.querySelector("h2")!.textContent).toBe("Impossibile caricare i dati");
    expect(alert.textContent).toContain("error.shell text");
    document.body.replaceChildren();
    view(query({ loading: true }));
    expect(screen.getByRole("status").getAttribute("aria-busy")).toBe("true");
    expect(screen.getByRole("status").textContent).toBe("Caricamento in corso…");
  });
});

describe("ErrorBoundary", () => {
  it("shows the crash fallback, logs the failure and renders the children again on retry", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    let fail = true;
    function Screen() {
      if (fail) throw new Error("screen broke");
      return <p>schermata</p>;
    }
    renderWithI18n(
      <ErrorBoundary>
        <Screen />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert").textContent).toContain(translator.t("ui.state.unexpected"));
    expect(log.mock.calls.some(([error]) => error instanceof Error && error.message === "screen broke")).toBe(true);
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Riprova" }));
    expect(screen.getByText("schermata")).toBeTruthy();
  });
});
