import { queryOptions } from "@tanstack/react-query";
import { MVFetch } from "~/lib/auth/MVFetch";
import { createSongUtils } from "./songUtils";

// The music requests as the pages send them: with the token, through the authenticated fetch.
export const songApi = createSongUtils(MVFetch);

// The user's song history, read by the history list and refreshed after every change to it.
export const songHistoryQuery = queryOptions({ queryKey: ["songHistory"], queryFn: songApi.getSongHistory });
