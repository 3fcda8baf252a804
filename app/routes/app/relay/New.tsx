import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useNavigate } from "react-router";
import { Button } from "~/components/ui/button";
import { Icon } from "~/components/ui/icon";
import { windowClose } from "~/components/ui/icons";
import { RemoteImage } from "~/components/ui/image";
import { lookupKickChannel, streamerSearchQuery } from "~/features/relay/api/channelSearch";
import type { SearchOption } from "~/features/relay/api/searchAnswers";
import { channelAvatar } from "~/features/relay/column/channelAvatar";
import { SearchCombobox } from "~/features/relay/search/SearchCombobox";
import { idText } from "~/features/relay/stores/relayTabs";
import { type RelayChannel, useRelayStore } from "~/features/relay/stores/useRelayStore";

const MAX_CHANNELS = 5;

// Kick's slugs and names are the same whatever their case.
const sameName = (channel: RelayChannel, name: string) =>
  [channel.slug, channel.username].some((own) => own.toLowerCase() === name.toLowerCase());

export default function New() {
  const navigate = useNavigate();
  const [chosen, setChosen] = useState<RelayChannel[]>([]);
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const results = useQuery(streamerSearchQuery(search));

  // A channel is chosen once: two columns of one channel would share one list, and closing one closes both.
  const addChannel = async (option?: SearchOption) => {
    if (chosen.length >= MAX_CHANNELS) return;
    const name = option ? option.value : search;
    const known = chosen.find((channel) => sameName(channel, name));
    if (known) return refuseTwice(known);
    setBusy(true);
    const channel = await lookupKickChannel(name);
    setBusy(false);
    setSearch("");
    if (!channel) return setError(`Kick channel, ${name} not found`);
    const twice = chosen.find((other) => idText(other.channelId) === idText(channel.channelId));
    if (twice) return refuseTwice(twice);
    setChosen((current) =>
      current.length >= MAX_CHANNELS || current.some((other) => idText(other.channelId) === idText(channel.channelId))
        ? current
        : [...current, channel],
    );
  };
  const refuseTwice = (channel: RelayChannel) => {
    setSearch("");
    setError(`${channel.username} is already added`);
  };

  const createTab = () => {
    const { tabs, addTab } = useRelayStore.getState();
    if (chosen.length === 1) {
      const [only] = chosen;
      const existing = tabs.find((tab) =>
        tab.channels.some((channel) => channel.username === only!.username || channel.slug === only!.slug),
      );
      if (existing) return void navigate(`/app/relay/${existing.id}`);
    }
    const id = addTab(chosen);
    if (id) void navigate(`/app/relay/${id}`);
  };

  const onEnter = (option?: SearchOption) => {
    if (search !== "") void addChannel(option);
    else if (chosen.length > 0) createTab();
  };

  return (
    <div className="flex flex-1 flex-col items-center justify-end bg-[radial-gradient(ellipse_80%_40%_at_50%_0%,hsl(var(--brand)/0.2),transparent)] pb-20">
      <div className="flex w-full max-w-[400px] flex-col gap-5">
        <div className="text-center">
          <h1 className="text-2xl">Create new Relay tab</h1>
          <p className="text-sm text-muted-foreground">Add a channel or multiple channels to your new Relay tab</p>
        </div>
        <SearchCombobox
          options={results.data ?? []}
          placeholder="Search for a streamer"
          emptyMessage="Streamer not in system, press enter to add anyways."
          search={search}
          onSearchChange={(text) => {
            setError(null);
            setSearch(text);
          }}
          onSelectOption={() => setError(null)}
          added={(option) => chosen.some((channel) => sameName(channel, option.value))}
          loading={results.isLoading}
          onEnter={onEnter}
        />
        {error && <p className="text-brand">{error}</p>}
        {chosen.length > 0 && (
          <div className="flex flex-wrap gap-1">
            {chosen.map((channel, i) => {
              const avatar = channelAvatar(channel);
              return (
                <Button
                  key={`${idText(channel.channelId)}-${i}`}
                  variant="ghost"
                  className="gap-2 bg-foreground/10"
                  onClick={() =>
                    setChosen((current) => current.filter((c) => idText(c.channelId) !== idText(channel.channelId)))
                  }
                >
                  {avatar && (
                    <RemoteImage src={avatar} alt={`${channel.username} avatar`} className="size-6 rounded-full" />
                  )}
                  {channel.username}
                  <Icon path={windowClose} size={16} />
                </Button>
              );
            })}
          </div>
        )}
        <Button variant="brand" disabled={busy || chosen.length === 0} onClick={createTab}>
          {chosen.length > 0 && !busy ? "Add Channels" : "Add Channel"}
        </Button>
      </div>
    </div>
  );
}
