import { useEffect, useRef, useState } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { tintOf } from "../kit/art";

export type ArtVariant = "icon" | "banner" | "screenshot";

export interface PlaceholderArtProps {
  /** Chooses the tint: a product or announcement identifier. */
  seed: string;
  /** What the image would show. */
  alt: string;
  /** Drawn on the placeholder, normally a monogram. */
  mark: string;
  variant?: ArtVariant;
}

export function PlaceholderArt({ seed, alt, mark, variant = "icon" }: PlaceholderArtProps) {
  const { t } = useI18n();
  return (
    <div
      className={`hvt-art hvt-art--${variant} hvt-art--tint-${tintOf(seed)}`}
      role="img"
      aria-label={t("ui.image.placeholder_alt", { alt })}
    >
      <span className="hvt-art__mark" aria-hidden="true">
        {mark}
      </span>
      {variant !== "icon" && (
        <span className="hvt-art__note" aria-hidden="true">
          {t("ui.image.placeholder")}
        </span>
      )}
    </div>
  );
}

/** The image at `url`, or its placeholder when there is none or it failed to load; a failed address is not tried again. */
export function ProductArt({ url, ...placeholder }: PlaceholderArtProps & { url: string | null }) {
  const [failed, setFailed] = useState<string | null>(null);
  if (url === null || failed === url) return <PlaceholderArt {...placeholder} />;
  return (
    <img
      className={`hvt-art hvt-art--${placeholder.variant ?? "icon"} hvt-art--image`}
      src={url}
      alt={placeholder.alt}
      loading="lazy"
      decoding="async"
      onError={() => setFailed(url)}
    />
  );
}

export interface ArtGlowProps {
  url: string | null;
  seed: string;
  className: string;
  /** Makes the glow a parallax layer of a tilting surface. */
  depth?: number;
}

const GLOW_WIDTH = 48;
const GLOW_HEIGHT = 32;

/** A blurred copy of the image behind a surface, painted only inside the launcher theme. */
export function ArtGlow({ url, seed, className, depth }: ArtGlowProps) {
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const target = canvas.current;
    if (!url || !target || !target.closest('[data-theme="launcher"]')) return;
    const image = new Image();
    image.onload = () => {
      const context = target.getContext("2d");
      if (!context) return;
      context.filter = getComputedStyle(target).getPropertyValue("--hvt-art-glow").trim() || "none";
      context.drawImage(image, -8, -8, GLOW_WIDTH + 16, GLOW_HEIGHT + 16);
    };
    image.src = url;
    return () => {
      image.onload = null;
    };
  }, [url]);

  return (
    <div className={`${className} hvt-art--tint-${tintOf(seed)}`} aria-hidden="true" data-tilt-depth={depth}>
      {url && <canvas ref={canvas} width={GLOW_WIDTH} height={GLOW_HEIGHT} />}
    </div>
  );
}
