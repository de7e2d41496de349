import { useCallback, useEffect, useRef, useState, type DependencyList } from "react";
import { toIpcError, type IpcError } from "./ipcError";

export interface QueryResult<T> {
  /** The last successful result. */
  data?: T;
  /** The last failure, cleared by the next success. */
  error?: IpcError;
  /** True until the first run has finished, unless data exists. */
  loading: boolean;
  /**
   * True when the error comes from a run with other dependencies than the shown
   * data: the data then answers inputs that are no longer the current ones.
   */
  stale: boolean;
  reload: () => void;
}

interface QueryState<T> {
  data?: T;
  dataInputs?: DependencyList;
  error?: IpcError;
  errorInputs?: DependencyList;
  settled: boolean;
}

const sameInputs = (a: DependencyList | undefined, b: DependencyList | undefined) =>
  a !== undefined && b !== undefined && a.length === b.length && a.every((value, i) => Object.is(value, b[i]));

/**
 * Runs `loader` when first shown and whenever `deps` change or `reload` is
 * called; only the latest run's outcome is kept, and the previous result stays
 * until the new one arrives.
 */
export function useQuery<T>(loader: () => Promise<T>, deps: DependencyList): QueryResult<T> {
  const latestLoader = useRef(loader);
  useEffect(() => {
    latestLoader.current = loader;
  });
  const [reloads, setReloads] = useState(0);
  const [state, setState] = useState<QueryState<T>>({ settled: false });

  useEffect(() => {
    const inputs = deps;
    let latest = true;
    let pending: Promise<T>;
    try {
      pending = Promise.resolve(latestLoader.current());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (data) => {
        if (latest) setState({ data, dataInputs: inputs, settled: true });
      },
      (rejection: unknown) => {
        if (latest) setState((previous) => ({ ...previous, error: toIpcError(rejection), errorInputs: inputs, settled: true }));
      },
    );
    return () => {
      latest = false;
    };
    // The caller's dependencies and the reload counter; the loader is read from its reference.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller's list, checked at its call site
  }, [...deps, reloads]);

  const reload = useCallback(() => setReloads((count) => count + 1), []);
  const { data, error } = state;
  return {
    data,
    error,
    loading: !state.settled && data === undefined,
    stale: data !== undefined && error !== undefined && !sameInputs(state.dataInputs, state.errorInputs),
    reload,
  };
}
