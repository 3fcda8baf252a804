import { fetch } from "~/lib/shell/http";
import { createSongUtils } from "./songUtils";

// The music requests as the pages send them.
export const songApi = createSongUtils(fetch);
