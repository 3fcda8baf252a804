import { MVFetch } from "~/lib/auth/MVFetch";
import { createSongUtils } from "./songUtils";

// The music requests as the pages send them: with the token, through the authenticated fetch.
export const songApi = createSongUtils(MVFetch);
