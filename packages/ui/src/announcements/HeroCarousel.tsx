import { useEffect, useId, useState, type FocusEvent } from "react";
import { useReducedMotion } from "../appearance/motion";
import { ArtGlow, ProductArt } from "../content/art";
import { RichTextView } from "../content/RichTextView";
import { useCyclicIndex } from "../content/useCyclicIndex";
import { Glass } from "../effects/Glass";
import { useI18n } from "../i18n/I18nProvider";
import { IconButton } from "../kit/Button";
import { monogramOf } from "../kit/initials";
import type { AnnouncementView } from "../records";
import { CAROUSEL_INTERVAL_MS } from "../timing";
import { AnnouncementAction, AnnouncementKindBadge, type AnnouncementLinks } from "./AnnouncementCard";

/** The featured announcements, one at a time, advancing by themselves unless paused, hovered, focused or without motion. */
export function HeroCarousel({ slides, productHref, onOpenLink }: { slides: readonly AnnouncementView[] } & AnnouncementLinks) {
  const { t } = useI18n();
  const id = useId();
  const reducedMotion = useReducedMotion();
  const count = slides.length;
  const { shown, goTo, advance, onArrowKey } = useCyclicIndex(count);
  const [paused, setPaused] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const several = count > 1;
  const rotating = several && !reducedMotion && !paused && !hovered && !focused;

  useEffect(() => {
    if (!rotating) return;
    const timer = setInterval(advance, CAROUSEL_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [rotating, advance]);

  if (count === 0) return null;
  const current = slides[shown]!;
  const onBlur = (event: FocusEvent<HTMLElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
  };

  return (
    <section
      className="hvt-hero"
      data-rotating={rotating ? "true" : "false"}
      aria-roledescription={t("ui.carousel.roledescription")}
      aria-label={t("ui.carousel.label")}
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      onBlur={onBlur}
      onKeyDown={onArrowKey}
    >
      <ArtGlow key={current.announcement_id} className="hvt-hero__spill" url={current.image?.url ?? null} seed={current.announcement_id} />
      {several && (
        <div className="hvt-hero__controls">
          {!reducedMotion && (
            <IconButton
              variant="secondary"
              icon={paused ? "play" : "pause"}
              label={t(paused ? "ui.carousel.play" : "ui.carousel.pause")}
              onClick={() => setPaused(!paused)}
            />
          )}
          <IconButton variant="secondary" icon="chevron-left" label={t("ui.carousel.previous")} onClick={() => goTo(shown - 1)} />
          <IconButton variant="secondary" icon="chevron-right" label={t("ui.carousel.next")} onClick={() => goTo(shown + 1)} />
        </div>
      )}
      <div className="hvt-hero__slides" id={`${id}-slides`} aria-live={rotating ? "off" : "polite"}>
        {slides.map((slide, i) => (
          <div
            key={slide.announcement_id}
            className="hvt-hero__slide"
            role="group"
            aria-roledescription={t("ui.carousel.slide_roledescription")}
            aria-label={t("ui.carousel.slide", { index: i + 1, count })}
            hidden={i !== shown}
          >
            <div className="hvt-hero__stage">
              <div className="hvt-hero__slab" data-tilt="hero">
                <ProductArt
                  url={slide.image?.url ?? null}
                  seed={slide.announcement_id}
                  alt={slide.image?.alt || slide.title}
                  mark={monogramOf(slide.title)}
                  variant="banner"
                />
                <span className="hvt-hero__gloss" aria-hidden="true" />
                <span className="hvt-hero__light" data-tilt-light="" aria-hidden="true" />
              </div>
            </div>
            <Glass className="hvt-hero__content">
              <AnnouncementKindBadge kind={slide.kind} />
              <h2 className="hvt-hero__title">{slide.title}</h2>
              <div className="hvt-hero__body">
                <RichTextView doc={slide.body} onOpenLink={onOpenLink} />
              </div>
              <AnnouncementAction announcement={slide} productHref={productHref} onOpenLink={onOpenLink} />
            </Glass>
          </div>
        ))}
      </div>
      {several && (
        <div className="hvt-hero__dots">
          {slides.map((slide, i) => (
            <button
              key={slide.announcement_id}
              type="button"
              className="hvt-hero__dot"
              aria-label={t("ui.carousel.go_to", { index: i + 1 })}
              aria-current={i === shown ? "true" : undefined}
              aria-controls={`${id}-slides`}
              onClick={() => goTo(i)}
            />
          ))}
        </div>
      )}
    </section>
  );
}
