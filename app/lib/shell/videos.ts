import { invoke } from "./core";

// The program's video download commands (our origin only). Each rejects with the command's error text.
//   "check_ffmpeg" {} -> FfmpegStatus;  "download_ffmpeg" {} -> null
//   "get_m3u8_playlists" {m3u8Url} -> PlaylistVariant[] (highest bandwidth first)
//   "process_video" {m3u8Url, outputPath, durationSecs} -> null once the file is complete
//   "cancel_download" {path} -> null;  "show_file" {path} -> null
// While `process_video` runs, the event "download-progress" carries its integer percent (1 to 100).

export interface FfmpegStatus {
  is_available: boolean;
  version: string | null;
}

export interface PlaylistVariant {
  bandwidth: number;
  resolution: string | null;
  url: string;
}

export const DOWNLOAD_PROGRESS = "download-progress";

export const checkFfmpeg = () => invoke<FfmpegStatus>("check_ffmpeg");

export async function downloadFfmpeg(): Promise<void> {
  await invoke("download_ffmpeg");
}

export const getM3u8Playlists = (m3u8Url: string) => invoke<PlaylistVariant[]>("get_m3u8_playlists", { m3u8Url });

export async function processVideo(m3u8Url: string, outputPath: string, durationSecs: number): Promise<void> {
  await invoke("process_video", { m3u8Url, outputPath, durationSecs });
}

export async function cancelDownload(path: string): Promise<void> {
  await invoke("cancel_download", { path });
}

export async function showFile(path: string): Promise<void> {
  await invoke("show_file", { path });
}
