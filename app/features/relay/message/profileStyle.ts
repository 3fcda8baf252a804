import type { MoravelProfile, ProfileGradient } from "~/features/relay/hub/types";
import { isRecord } from "~/lib/json/shapes";
import { gradientImage } from "./profileGradient";
import { httpsImage } from "./safeImage";

// The parts of a sender's profile a row draws, each checked: a gradient only in its plain form, images only over https.
export interface ProfileLook {
  // `gradient` (when it has an ID) for the avatar ring.
  ringGradient?: string;
  // `gradient` or `Gradient`, for the name.
  nameGradient?: string;
  glow: boolean;
  frame?: string;
  badge?: { url: string; name: string; artist: string };
}

function gradientOf(value: unknown): ProfileGradient | undefined {
  return isRecord(value) ? value : undefined;
}

export function profileLook(profile: MoravelProfile | undefined): ProfileLook {
  if (!isRecord(profile)) return { glow: false };
  const gradient = gradientOf(profile.gradient);
  const named =
    gradient && typeof gradient.Css === "string" && gradient.Css !== "" ? gradient : gradientOf(profile.Gradient);
  const nameGradient = typeof named?.Css === "string" && named.Css !== "" ? gradientImage(named.Css) : undefined;
  const badge = isRecord(profile.badge) ? profile.badge : undefined;
  const badgeUrl = httpsImage(badge?.Url);
  return {
    ringGradient: gradient && gradient.ID ? gradientImage(gradient.Css) : undefined,
    nameGradient,
    glow: Boolean(named?.Glow),
    frame: isRecord(profile.frame) ? httpsImage(profile.frame.Url) : undefined,
    badge: badgeUrl
      ? { url: badgeUrl, name: String(badge!.Name ?? ""), artist: badge!.Artist ? String(badge!.Artist) : "" }
      : undefined,
  };
}
