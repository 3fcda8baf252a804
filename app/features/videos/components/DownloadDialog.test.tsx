// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useQueueStore } from "~/features/videos/queue/useQueueStore";
import { installBridge } from "~/lib/shell/bridge";
import { type FakeBridge, installFakeBridge } from "~/test/fake";
import { DownloadDialog, type DownloadDialogProps } from "./DownloadDialog";

const broadcast = { url: "https://stream.example/master.m3u8", title: "Late / night", duration: 3_600_000 };
const variants = [
  { bandwidth: 6_000_000, resolution: "1920x1080", url: "https://stream.example/1080/index.m3u8" },
  { bandwidth: 6_000_000, resolution: "1920x1080", url: "https://stream.example/1080b/index.m3u8" },
  { bandwidth: 3_000_000, resolution: "1280x720", url: "http://stream.example/720/index.m3u8" },
  { bandwidth: 800_000, resolution: null, url: "https://stream.example/low/index.m3u8" },
];

let fake: FakeBridge;
let converterPresent: boolean;
let savePath: string | null;
let onClose: ReturnType<typeof vi.fn<() => void>>;
let client: QueryClient;

function show(props: Partial<DownloadDialogProps> = {}) {
  const all = { isOpen: true, onClose, ...broadcast, ...props };
  const view = render(
    <QueryClientProvider client={client}>
      <DownloadDialog {...all} />
    </QueryClientProvider>,
  );
  return (next: Partial<DownloadDialogProps>) =>
    view.rerender(
      <QueryClientProvider client={client}>
        <DownloadDialog {...all} {...next} />
      </QueryClientProvider>,
    );
}
const called = (cmd: string) => fake.calls.filter((call) => call.cmd === cmd);
const downloadButton = () => screen.getByRole("button", { name: "Download" }) as HTMLButtonElement;
async function choose(label: string) {
  fireEvent.keyDown(await screen.findByRole("combobox"), { key: "Enter" });
  fireEvent.keyDown(await screen.findByRole("option", { name: label }), { key: "Enter" });
}

beforeEach(() => {
  converterPresent = true;
  savePath = "/home/u/Videos/late.mp4";
  onClose = vi.fn<() => void>();
  // The cache's retries are the client's defaults; here a failure counts at once.
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  fake = installFakeBridge()
    .on("check_ffmpeg", () => ({ is_available: converterPresent, version: converterPresent ? "latest" : null }))
    .on("get_m3u8_playlists", () => variants)
    .on("plugin:dialog|save", () => savePath)
    .on("cancel_download", () => null);
});
afterEach(() => {
  cleanup();
  installBridge(undefined);
  useQueueStore.setState({ jobs: [], activeJobIds: new Set() });
});

describe("DownloadDialog", () => {
  it("asks before fetching a missing converter and shows a failure whole", async () => {
    converterPresent = false;
    let fail = true;
    fake.on("download_ffmpeg", () => {
      if (fail) throw "Failed to download FFmpeg: HTTP 404 Not Found";
      converterPresent = true;
      return null;
    });
    show();
    expect(await screen.findByText("Additional Tool Required")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain(
      "FFmpeg is required to download videos. By clicking the button below, you agree to allow MORAVEL to download FFmpeg automatically. This is a one-time download.",
    );
    expect(screen.queryByRole("button", { name: "Download" })).toBeNull();
    expect(called("download_ffmpeg")).toHaveLength(0);

    fireEvent.click(screen.getByRole("button", { name: "Download FFmpeg" }));
    expect((screen.getByRole("button", { name: "Downloading FFmpeg..." }) as HTMLButtonElement).disabled).toBe(true);
    expect(
      await screen.findByText("Failed to download FFmpeg: Failed to download FFmpeg: HTTP 404 Not Found"),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Download FFmpeg" })).toBeTruthy();

    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Download FFmpeg" }));
    await screen.findByRole("combobox");
    expect(called("download_ffmpeg")).toHaveLength(2);
    expect(called("check_ffmpeg")).toHaveLength(2);
  });

  it("lists a broadcast's https qualities in order and queues the chosen one after the save dialog", async () => {
    show();
    fireEvent.keyDown(await screen.findByRole("combobox"), { key: "Enter" });
    const options = await screen.findAllByRole("option");
    expect(options.map((option) => option.textContent)).toEqual([
      "1920x1080 (6.0Mbps, ~2.5GB)",
      "1920x1080 (6.0Mbps, ~2.5GB)",
      "Unknown (0.8Mbps, ~343MB)",
    ]);
    fireEvent.keyDown(options[0]!, { key: "Escape" });
    expect(called("get_m3u8_playlists")[0]!.args).toEqual({ m3u8Url: broadcast.url });
    expect(downloadButton().disabled).toBe(true);

    await choose("Unknown (0.8Mbps, ~343MB)");
    savePath = null;
    fireEvent.click(downloadButton());
    await waitFor(() => expect(called("plugin:dialog|save")).toHaveLength(1));
    expect(called("plugin:dialog|save")[0]!.args).toEqual({
      options: { filters: [{ name: "MP4", extensions: ["mp4"] }], defaultPath: "Late / night.mp4" },
    });
    expect(onClose).not.toHaveBeenCalled();
    expect(downloadButton().disabled).toBe(false);

    savePath = "/home/u/Videos/late.mp4";
    fireEvent.click(downloadButton());
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    const [job] = useQueueStore.getState().jobs;
    expect(job).toMatchObject({
      type: "downloadVod",
      name: "Downloading Late / night",
      payload: { ...broadcast, selectedQuality: variants[3]!.url, savePath: "/home/u/Videos/late.mp4" },
    });
    await job!.cancelFn!();
    expect(called("cancel_download")[0]!.args).toEqual({ path: "/home/u/Videos/late.mp4" });
  });

  it("downloads a clip's own address without a quality list", async () => {
    const clip = "https://clips.example/c/playlist.m3u8";
    show({ url: clip, duration: 30, noQualityCheck: true });
    expect(screen.getByText("Click download to download the clip.")).toBeTruthy();
    await waitFor(() => expect(downloadButton().disabled).toBe(false));
    expect(screen.queryByRole("combobox")).toBeNull();
    fireEvent.click(downloadButton());
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(useQueueStore.getState().jobs[0]!.payload).toMatchObject({ url: clip, selectedQuality: clip, duration: 30 });
    expect(called("get_m3u8_playlists")).toHaveLength(0);
  });

  it.each([
    ["a broadcast", { url: "http://stream.example/master.m3u8" }],
    ["a clip", { url: "javascript:alert(1)", noQualityCheck: true }],
  ])("refuses %s whose address is not https", async (_case, props) => {
    show(props);
    expect(await screen.findByText("Unsupported video address")).toBeTruthy();
    expect(downloadButton().disabled).toBe(true);
    expect(called("get_m3u8_playlists")).toHaveLength(0);
  });

  it.each([
    ["no variants", []],
    ["only http variants", [{ bandwidth: 1, resolution: "1x1", url: "http://stream.example/a.m3u8" }]],
  ])("offers nothing to choose for a playlist with %s", async (_case, answer) => {
    fake.on("get_m3u8_playlists", () => answer);
    show();
    fireEvent.keyDown(await screen.findByRole("combobox"), { key: "Enter" });
    await waitFor(() => expect(called("get_m3u8_playlists")).toHaveLength(1));
    await act(async () => {});
    expect(screen.queryAllByRole("option")).toEqual([]);
    // The open list hides the rest of the dialog from assistive technology.
    expect((screen.getByRole("button", { name: "Download", hidden: true }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("starts every opening without a chosen quality", async () => {
    const update = show();
    await screen.findByRole("combobox");
    await choose("Unknown (0.8Mbps, ~343MB)");
    expect(downloadButton().disabled).toBe(false);
    update({ isOpen: false });
    update({ isOpen: true, url: "https://stream.example/other.m3u8", title: "Other" });
    await screen.findByRole("combobox");
    expect(screen.getByText("Select quality")).toBeTruthy();
    expect(downloadButton().disabled).toBe(true);
  });

  it("shows a failed quality request and a failed start in red under the select", async () => {
    fake.on("get_m3u8_playlists", () => {
      throw "Invalid M3U8 content received";
    });
    show();
    expect(await screen.findByText("Invalid M3U8 content received")).toBeTruthy();
    expect(downloadButton().disabled).toBe(true);

    fake.on("get_m3u8_playlists", () => variants);
    fake.on("plugin:dialog|save", () => {
      throw "the dialog could not be shown";
    });
    cleanup();
    client.clear();
    show();
    await choose("Unknown (0.8Mbps, ~343MB)");
    fireEvent.click(downloadButton());
    expect(await screen.findByText("Failed to start download: the dialog could not be shown")).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("asks the page to close through the footer, the corner button and Escape", async () => {
    show();
    await screen.findByRole("combobox");
    const buttons = screen.getAllByRole("button", { name: "Close" });
    const corner = buttons.find((button) => button.querySelector(".sr-only"));
    const footer = buttons.find((button) => button !== corner);
    fireEvent.click(footer!);
    fireEvent.click(corner!);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
