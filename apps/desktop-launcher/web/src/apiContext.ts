import { createContext, useContext } from "react";
import { launcherApi } from "./api";

export type LauncherApi = typeof launcherApi;

const ApiContext = createContext<LauncherApi>(launcherApi);

/** Gives the page below another API object of the same shape; tests hand in a fake. */
export const ApiProvider = ApiContext.Provider;

/** The page's way to the native side: the real API object unless a provider gives another. */
export function useApi(): LauncherApi {
  return useContext(ApiContext);
}
