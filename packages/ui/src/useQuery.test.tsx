import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useQuery } from "./useQuery";

/** A promise whose outcome the test decides later. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

const settle = () => act(async () => {});
const offline = { code: "offline", retryable: true, issues: [] };
const internal = { code: "internal", retryable: false, issues: [] };

describe("useQuery", () => {
  it("is loading until the first run ends, then keeps data through failures until the next success", async () => {
    const answers = [deferred<string>(), deferred<string>(), deferred<string>()];
    let calls = 0;
    const { result } = renderHook(() => useQuery(() => answers[calls++]!.promise, []));
    expect(result.current).toMatchObject({ loading: true, data: undefined, error: undefined });

    await act(async () => answers[0]!.resolve("first"));
    expect(result.current).toMatchObject({ loading: false, data: "first", error: undefined });

    act(() => result.current.reload());
    expect(result.current).toMatchObject({ loading: false, data: "first" });
    await act(async () => answers[1]!.reject(offline));
    expect(result.current).toMatchObject({ loading: false, data: "first", error: offline, stale: false });

    act(() => result.current.reload());
    await act(async () => answers[2]!.resolve("third"));
    expect(result.current).toMatchObject({ data: "third", error: undefined, stale: false });
    expect(calls).toBe(3);
  });

  it("stops loading for good when the first run fails, reading a plain rejection as internal", async () => {
    const { result } = renderHook(() => useQuery(() => Promise.reject("command not allowed"), []));
    await settle();
    expect(result.current).toMatchObject({ loading: false, data: undefined, error: internal, stale: false });
  });

  it("applies only the latest run, whatever order the answers arrive in", async () => {
    const answers = new Map([
      ["a", deferred<string>()],
      ["b", deferred<string>()],
      ["c", deferred<string>()],
    ]);
    const { result, rerender } = renderHook(({ filter }) => useQuery(() => answers.get(filter)!.promise, [filter]), {
      initialProps: { filter: "a" },
    });
    rerender({ filter: "b" });
    rerender({ filter: "c" });
    await act(async () => answers.get("c")!.resolve("for c"));
    await act(async () => answers.get("b")!.resolve("for b"));
    await act(async () => answers.get("a")!.reject(offline));
    expect(result.current).toMatchObject({ data: "for c", error: undefined, loading: false });
  });

  it("marks kept data stale when a run with other dependencies fails", async () => {
    const { result, rerender } = renderHook(
      ({ filter }) => useQuery(() => (filter === "eq" ? Promise.resolve(`items of ${filter}`) : Promise.reject(offline)), [filter]),
      { initialProps: { filter: "eq" } },
    );
    await settle();
    rerender({ filter: "reverb" });
    await settle();
    expect(result.current).toMatchObject({ data: "items of eq", error: offline, stale: true });
    act(() => result.current.reload());
    await settle();
    expect(result.current.stale).toBe(true);
    rerender({ filter: "eq" });
    await settle();
    expect(result.current).toMatchObject({ data: "items of eq", error: undefined, stale: false });
  });

  it("calls the latest loader, and a new loader alone starts no run", async () => {
    const calls: string[] = [];
    const { result, rerender } = renderHook(
      ({ name }) =>
        useQuery(() => {
          calls.push(name);
          return Promise.resolve(name);
        }, []),
      { initialProps: { name: "first" } },
    );
    await settle();
    rerender({ name: "second" });
    await settle();
    expect(calls).toEqual(["first"]);
    act(() => result.current.reload());
    await settle();
    expect(calls).toEqual(["first", "second"]);
    expect(result.current.data).toBe("second");
  });

  it("ignores an answer that arrives after the component has gone, and survives a loader that throws", async () => {
    const late = deferred<string>();
    const { result, unmount } = renderHook(() => useQuery(() => late.promise, []));
    unmount();
    await act(async () => late.resolve("late"));
    expect(result.current.data).toBeUndefined();

    const { result: throwing } = renderHook(() =>
      useQuery<string>(() => {
        throw new Error("boom");
      }, []),
    );
    await settle();
    expect(throwing.current.error).toEqual(internal);
  });
});
