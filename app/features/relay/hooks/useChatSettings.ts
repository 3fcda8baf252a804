import { useShallow } from "zustand/react/shallow";
import { useSettingsStore } from "~/stores/useSettingsStore";

// The relay chat settings a message row draws with.
export function useChatSettings() {
  return useSettingsStore(
    useShallow((state) => ({
      fontSize: Number(state.fontSize.value),
      avatars: state.avatars.value === true,
      showTimeStamps: state.showTimeStamps.value === true,
      twelveHour: state.twelveHour.value === true,
      flipIdentity: state.flipIdentity.value === true,
      hideBadges: state.hideBadges.value === true,
      messageSeparator: state.messageSeparator.value === true,
      emoteSize: Number(state.emoteSize.value),
      nsfwEmotes: state.nsfwEmotes.value === true,
      animatedEmotes: state.animatedEmotes.value === true,
      // The html element is dark for "dark" only; the senders' colours are drawn for the theme shown.
      theme: state.theme.value === "dark" ? ("dark" as const) : ("light" as const),
    })),
  );
}

export type ChatSettings = ReturnType<typeof useChatSettings>;
