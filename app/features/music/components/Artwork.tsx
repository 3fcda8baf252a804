import { RemoteImage } from "~/components/ui/image";
import { mergeClassNames } from "~/components/ui/utils";
import { path } from "~/lib/net/address";
import { imageAddress } from "~/lib/net/imageAddress";
import { coverAddress } from "./coverAddress";

// The song's cover, or the CDN's placeholder when there is none.
export function artworkAddress(cover: string): string | undefined {
  return cover ? coverAddress(cover) : imageAddress("moravel_cdn", () => path`/song/no_song.png`);
}

export function Artwork({ cover, className }: { cover: string; className?: string }) {
  const src = artworkAddress(cover);
  const none = <div className={className} />;
  return src ? (
    <RemoteImage src={src} alt="Artwork" className={mergeClassNames("object-cover", className)} fallback={none} />
  ) : (
    none
  );
}
