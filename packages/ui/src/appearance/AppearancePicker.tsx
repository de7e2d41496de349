import { useI18n } from "../i18n/I18nProvider";
import {
  APPEARANCE_SCHEMES,
  APPEARANCE_STYLES,
  paletteFor,
  type AppearancePreference,
  type AppearanceScheme,
  type AppearanceStyle,
} from "./appearance";

export interface AppearancePickerProps {
  legend: string;
  value: AppearancePreference;
  onChange: (preference: AppearancePreference) => void;
  styles: Record<AppearanceStyle, { label: string; hint: string }>;
  schemes: Record<AppearanceScheme, string>;
  /** Added to the hint of the default option. */
  defaultLabel: string;
}

/** Six options, dark ones first; each preview shows its own palette whatever the page's is. */
export function AppearancePicker({ legend, value, onChange, styles, schemes, defaultLabel }: AppearancePickerProps) {
  const { t } = useI18n();
  return (
    <fieldset className="hvt-appearance">
      <legend className="hvt-appearance__legend">{legend}</legend>
      <div className="hvt-appearance__grid">
        {APPEARANCE_SCHEMES.flatMap((scheme) =>
          APPEARANCE_STYLES.map((style) => {
            const id = `hvt-appearance-${style}-${scheme}`;
            const palette = paletteFor({ style, scheme });
            const hint = styles[style].hint;
            return (
              <label key={id} className="hvt-appearance__option" htmlFor={id}>
                <input
                  className="hvt-appearance__input"
                  type="radio"
                  name="hvt-appearance"
                  id={id}
                  checked={value.style === style && value.scheme === scheme}
                  onChange={() => onChange({ style, scheme })}
                  aria-labelledby={`${id}-name`}
                  aria-describedby={`${id}-hint`}
                />
                <span className="hvt-appearance__preview" data-palette={palette ?? "ossidiana"} aria-hidden="true">
                  <span className="hvt-appearance__surface">
                    <span className="hvt-appearance__type">{t("ui.appearance.sample")}</span>
                    <span className="hvt-appearance__line" />
                    <span className="hvt-appearance__line hvt-appearance__line--short" />
                    <span className="hvt-appearance__accent" />
                  </span>
                </span>
                <span className="hvt-appearance__name" id={`${id}-name`}>
                  {t("ui.appearance.option", { style: styles[style].label, scheme: schemes[scheme] })}
                </span>
                <span className="hvt-appearance__hint" id={`${id}-hint`}>
                  {palette === undefined ? `${hint} ${defaultLabel}` : hint}
                </span>
              </label>
            );
          }),
        )}
      </div>
    </fieldset>
  );
}
