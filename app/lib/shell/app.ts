import { queryOptions } from "@tanstack/react-query";
import { invoke } from "./core";

export const getVersion = () => invoke<string>("plugin:app|version");

// The program's version, as the title bar and the splash frame show it.
export const versionQuery = queryOptions({ queryKey: ["version"], queryFn: getVersion });
