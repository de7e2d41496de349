import { ProductArt } from "../content/art";
import { useCyclicIndex } from "../content/useCyclicIndex";
import { useI18n } from "../i18n/I18nProvider";
import { tintOf } from "../kit/art";
import { IconButton } from "../kit/Button";
import { monogramOf } from "../kit/initials";
import type { MediaRef } from "../records";

export interface GalleryProps {
  images: readonly MediaRef[];
  /** With each image's position, chooses the tint of its placeholder. */
  seed: string;
  title: string;
}

export function Gallery({ images, seed, title }: GalleryProps) {
  const { t } = useI18n();
  const count = images.length;
  const { shown, goTo, onArrowKey } = useCyclicIndex(count);
  if (count === 0) return null;
  const image = images[shown]!;

  return (
    <section className="hvt-gallery" aria-label={t("product.details.gallery")} onKeyDown={onArrowKey}>
      <div className="hvt-gallery__slab" data-tilt="hero">
        <div className="hvt-gallery__frame" key={image.reference}>
          <ProductArt url={image.url} seed={`${seed}-${shown}`} alt={image.alt} mark={monogramOf(title)} variant="screenshot" />
        </div>
        <span className="hvt-gallery__gloss" aria-hidden="true" />
        <span className="hvt-gallery__light" data-tilt-light="" aria-hidden="true" />
      </div>
      {count > 1 && (
        <div className="hvt-gallery__bar">
          <div className="hvt-gallery__thumbs">
            {images.map((thumb, i) => (
              <button
                key={thumb.reference}
                type="button"
                className="hvt-gallery__thumb"
                aria-label={t("product.gallery.show", { index: i + 1, count })}
                aria-current={i === shown ? "true" : undefined}
                onClick={() => goTo(i)}
              >
                {thumb.url ? (
                  <img src={thumb.url} alt="" loading="lazy" />
                ) : (
                  <span className={`hvt-gallery__tint hvt-art--tint-${tintOf(`${seed}-${i}`)}`} />
                )}
              </button>
            ))}
          </div>
          <span className="hvt-gallery__position" aria-live="polite">
            {t("product.gallery.position", { index: shown + 1, count })}
          </span>
          <IconButton variant="secondary" icon="chevron-left" label={t("product.gallery.previous")} onClick={() => goTo(shown - 1)} />
          <IconButton variant="secondary" icon="chevron-right" label={t("product.gallery.next")} onClick={() => goTo(shown + 1)} />
        </div>
      )}
    </section>
  );
}
