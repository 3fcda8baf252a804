#!/usr/bin/env python3
"""Times the HLS downloader against ffmpeg, yt-dlp and a raw parallel curl fetch on one loopback stream.

Usage: run.py BENCH_BINARY WORK_DIR
The stream (400 MPEG-TS segments of about 1 MB) is generated once into WORK_DIR/stream and reused.
"""

import os
import shutil
import subprocess
import sys
import time

SEGMENTS = 400
SMALL = 100  # the memory check also runs a playlist of the first SMALL segments


def generate(stream):
    if os.path.isdir(stream) and len([n for n in os.listdir(stream) if n.endswith(".ts")]) == SEGMENTS:
        return
    shutil.rmtree(stream, ignore_errors=True)
    os.makedirs(stream)
    print(f"generating {SEGMENTS} segments of about 1 MB ...", flush=True)
    subprocess.run(
        ["ffmpeg", "-hide_banner", "-loglevel", "error",
         "-f", "lavfi", "-i", f"testsrc=size=320x240:rate=25:duration={SEGMENTS}",
         "-f", "lavfi", "-i", f"sine=frequency=440:duration={SEGMENTS}",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-c:a", "aac", "-shortest",
         "-f", "hls", "-hls_time", "1", "-hls_list_size", "0",
         # A constant multiplex rate pads every one-second segment to about 1 MB.
         "-hls_segment_options", "muxrate=8000000",
         "-hls_segment_filename", os.path.join(stream, "seg%03d.ts"), os.path.join(stream, "index.m3u8")],
        check=True)
    count = len([n for n in os.listdir(stream) if n.endswith(".ts")])
    if count != SEGMENTS:
        sys.exit(f"expected {SEGMENTS} segments, got {count}")


def write_small_playlist(stream):
    lines = open(os.path.join(stream, "index.m3u8")).read().splitlines()
    out, seen = [], 0
    for line in lines:
        if line and not line.startswith("#"):
            seen += 1
            if seen > SMALL:
                break
        out.append(line)
    out.append("#EXT-X-ENDLIST")
    with open(os.path.join(stream, f"index{SMALL}.m3u8"), "w") as f:
        f.write("\n".join(out) + "\n")


def timed(cmd, stdout=subprocess.DEVNULL):
    """Runs cmd; returns (seconds, peak RSS in MiB of that process, stderr text)."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=stdout, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    err = proc.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({proc.returncode}):\n{err[-3000:]}")
    return seconds, usage.ru_maxrss / 1024.0, err


def duration_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    return float(out.strip())


class Server:
    def __init__(self, binary, stream, mode, work):
        ready = os.path.join(work, "ready")
        if os.path.exists(ready):
            os.remove(ready)
        self.proc = subprocess.Popen([binary, "serve", stream, mode, ready], stdin=subprocess.PIPE)
        for _ in range(500):
            if os.path.exists(ready) and open(ready).read().endswith("\n"):
                break
            time.sleep(0.01)
        self.url = open(ready).read().strip()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def run_ours(binary, url, out):
    seconds, rss, err = timed([binary, "download", url, out, shutil.which("ffmpeg")])
    fields = dict(kv.split("=") for kv in err.strip().splitlines()[-1].split())
    return seconds, float(fields["fetch_seconds"]), rss


def one_round(binary, stream, mode, work):
    server = Server(binary, stream, mode, work)
    url = server.url + "/index.m3u8"
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    results = {}
    try:
        ours_mp4 = os.path.join(out, "ours.mp4")
        results["ours"] = run_ours(binary, url, ours_mp4)
        results["ours_duration"] = duration_of(ours_mp4)
        os.remove(ours_mp4)

        small = run_ours(binary, server.url + f"/index{SMALL}.m3u8", os.path.join(out, "small.mp4"))
        results["ours_small_rss"] = small[2]

        ffmpeg_mp4 = os.path.join(out, "ffmpeg.mp4")
        results["ffmpeg"] = timed(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", url, "-c", "copy",
                                   ffmpeg_mp4])[:2]
        os.remove(ffmpeg_mp4)

        ytdlp_dir = os.path.join(out, "ytdlp")
        os.makedirs(ytdlp_dir)
        results["ytdlp"] = timed(["yt-dlp", "--ignore-config", "--no-progress", "--quiet", "-N", "20",
                                  "-P", ytdlp_dir, "-o", "video.%(ext)s", url])[:2]
        shutil.rmtree(ytdlp_dir)

        curl_dir = os.path.join(out, "curl")
        os.makedirs(curl_dir)
        names = [n for n in open(os.path.join(stream, "index.m3u8")).read().splitlines()
                 if n and not n.startswith("#")]
        config = os.path.join(out, "curl.cfg")
        with open(config, "w") as f:
            for n in names:
                f.write(f'url = "{server.url}/{n}"\noutput = "{os.path.join(curl_dir, n)}"\n')
        results["curl"] = timed(["curl", "--silent", "--fail", "--parallel", "--parallel-max", "20", "-K", config])[:2]
        shutil.rmtree(curl_dir)
    finally:
        server.close()
        shutil.rmtree(out, ignore_errors=True)
    return results


def report(mode, r):
    total, fetch, rss = r["ours"]
    print(f"\n== {mode} delay per request ==")
    print(f"downloader end to end  {total:7.2f} s   peak RSS {rss:6.1f} MiB   (output {r['ours_duration']:.1f} s of video)")
    print(f"downloader fetch phase {fetch:7.2f} s")
    print(f"ffmpeg -i URL -c copy  {r['ffmpeg'][0]:7.2f} s   peak RSS {r['ffmpeg'][1]:6.1f} MiB")
    print(f"yt-dlp -N 20           {r['ytdlp'][0]:7.2f} s   peak RSS {r['ytdlp'][1]:6.1f} MiB (python process)")
    print(f"curl --parallel 20     {r['curl'][0]:7.2f} s   peak RSS {r['curl'][1]:6.1f} MiB")
    print(f"ratio ffmpeg / downloader            {r['ffmpeg'][0] / total:5.2f}x  (target >= 3)")
    print(f"ratio yt-dlp / downloader            {r['ytdlp'][0] / total:5.2f}x  (target > 1)")
    print(f"fetch phase vs raw parallel curl     {r['curl'][0] / fetch * 100:5.1f} %  (target >= 70 %)")
    print(f"peak RSS {SMALL} vs {SEGMENTS} segments           {r['ours_small_rss']:6.1f} vs {rss:6.1f} MiB")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    binary, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    stream = os.path.join(work, "stream")
    generate(stream)
    write_small_playlist(stream)
    for mode in ("constant", "jitter"):
        report("constant 100 ms" if mode == "constant" else "jittered", one_round(binary, stream, mode, work))


if __name__ == "__main__":
    main()
