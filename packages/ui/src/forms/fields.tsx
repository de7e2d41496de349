import { useId, type ReactNode } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { Icon } from "../kit/Icon";

export interface Option {
  value: string;
  label: string;
  disabled?: boolean;
  /** Shown by radio groups only. */
  hint?: string;
}

/** The identifiers of a control's hint and error, those present. */
export function describedBy(id: string, hint?: ReactNode, error?: ReactNode): string | undefined {
  const ids = [hint ? `${id}-hint` : "", error ? `${id}-error` : ""].filter(Boolean);
  return ids.length > 0 ? ids.join(" ") : undefined;
}

export interface FieldProps {
  id: string;
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  required?: boolean;
  children?: ReactNode;
}

export function Field({ id, label, hint, error, required, children }: FieldProps) {
  const { t } = useI18n();
  return (
    <div className={`hvt-field${error ? " hvt-field--invalid" : ""}`}>
      <label className="hvt-field__label" htmlFor={id}>
        {label}
        {required && <span className="hvt-field__required">{t("ui.field.required")}</span>}
      </label>
      {children}
      {hint && (
        <p className="hvt-field__hint" id={`${id}-hint`}>
          {hint}
        </p>
      )}
      {error && (
        <p className="hvt-field__error" id={`${id}-error`}>
          <Icon name="error" size="sm" />
          {error}
        </p>
      )}
    </div>
  );
}

export interface SelectFieldProps {
  label: ReactNode;
  value: string;
  options: readonly Option[];
  onChange: (value: string) => void;
  hint?: ReactNode;
  error?: ReactNode;
  disabled?: boolean;
  id?: string;
}

export function SelectField({ label, value, options, onChange, hint, error, disabled, id }: SelectFieldProps) {
  const ownId = useId();
  const controlId = id ?? ownId;
  return (
    <Field id={controlId} label={label} hint={hint} error={error}>
      <div className="hvt-select">
        <select
          id={controlId}
          className="hvt-input hvt-select__control"
          value={value}
          disabled={disabled}
          aria-invalid={error ? true : undefined}
          aria-describedby={describedBy(controlId, hint, error)}
          onChange={(event) => onChange(event.target.value)}
        >
          {options.map((option) => (
            <option key={option.value} value={option.value} disabled={option.disabled}>
              {option.label}
            </option>
          ))}
        </select>
        <span className="hvt-select__chevron">
          <Icon name="chevron-down" size="sm" />
        </span>
      </div>
    </Field>
  );
}

export interface SwitchRowProps {
  label: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
  hint?: ReactNode;
  disabled?: boolean;
}

export function SwitchRow({ label, checked, onChange, hint, disabled }: SwitchRowProps) {
  const id = useId();
  return (
    <div className="hvt-switch-row">
      <div className="hvt-switch-row__text">
        <span className="hvt-field__label" id={`${id}-label`}>
          {label}
        </span>
        {hint && (
          <span className="hvt-field__hint" id={`${id}-hint`}>
            {hint}
          </span>
        )}
      </div>
      <button
        type="button"
        role="switch"
        className="hvt-switch"
        aria-checked={checked}
        aria-labelledby={`${id}-label`}
        aria-describedby={hint ? `${id}-hint` : undefined}
        disabled={disabled}
        onClick={() => onChange(!checked)}
      >
        <span className="hvt-switch__thumb" />
      </button>
    </div>
  );
}

export interface RadioGroupProps {
  legend: ReactNode;
  name: string;
  value: string;
  options: readonly Option[];
  onChange: (value: string) => void;
}

export function RadioGroup({ legend, name, value, options, onChange }: RadioGroupProps) {
  const id = useId();
  return (
    <fieldset className="hvt-radio-group">
      <legend className="hvt-field__label">{legend}</legend>
      {options.map((option, i) => {
        const optionId = `${id}-${i}`;
        return (
          <div className="hvt-check" key={option.value}>
            <input
              type="radio"
              id={optionId}
              className="hvt-check__box hvt-check__box--radio"
              name={name}
              value={option.value}
              checked={option.value === value}
              disabled={option.disabled}
              aria-describedby={option.hint ? `${optionId}-hint` : undefined}
              onChange={() => onChange(option.value)}
            />
            <label className="hvt-check__label" htmlFor={optionId}>
              {option.label}
            </label>
            {option.hint && (
              <span className="hvt-field__hint hvt-check__hint" id={`${optionId}-hint`}>
                {option.hint}
              </span>
            )}
          </div>
        );
      })}
    </fieldset>
  );
}

export interface SearchFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
}

export function SearchField({ label, value, onChange, placeholder }: SearchFieldProps) {
  const { t } = useI18n();
  const id = useId();
  return (
    <div className="hvt-search">
      <label className="hvt-visually-hidden" htmlFor={id}>
        {label}
      </label>
      <span className="hvt-search__icon">
        <Icon name="search" size="sm" />
      </span>
      <input
        id={id}
        type="search"
        className="hvt-input hvt-search__input"
        value={value}
        placeholder={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
      {value !== "" && (
        <button type="button" className="hvt-search__clear" aria-label={t("ui.search.clear")} onClick={() => onChange("")}>
          <Icon name="close" size="sm" />
        </button>
      )}
    </div>
  );
}

export interface CheckGroupProps {
  legend: ReactNode;
  options: readonly Option[];
  values: readonly string[];
  onChange: (values: string[]) => void;
  /** Pills instead of check boxes with labels. */
  chips?: boolean;
}

export function CheckGroup({ legend, options, values, onChange, chips = false }: CheckGroupProps) {
  const id = useId();
  const toggle = (value: string) =>
    onChange(values.includes(value) ? values.filter((kept) => kept !== value) : [...values, value]);
  if (chips) {
    return (
      <fieldset className="hvt-chip-group">
        <legend className="hvt-visually-hidden">{legend}</legend>
        {options.map((option) => (
          <label className="hvt-chip" key={option.value}>
            <input
              type="checkbox"
              className="hvt-chip__box"
              checked={values.includes(option.value)}
              disabled={option.disabled}
              onChange={() => toggle(option.value)}
            />
            <span className="hvt-chip__label">{option.label}</span>
          </label>
        ))}
      </fieldset>
    );
  }
  return (
    <fieldset className="hvt-radio-group">
      <legend className="hvt-field__label">{legend}</legend>
      {options.map((option, i) => (
        <div className="hvt-check" key={option.value}>
          <input
            type="checkbox"
            id={`${id}-${i}`}
            className="hvt-check__box"
            checked={values.includes(option.value)}
            disabled={option.disabled}
            onChange={() => toggle(option.value)}
          />
          <label className="hvt-check__label" htmlFor={`${id}-${i}`}>
            {option.label}
          </label>
        </div>
      ))}
    </fieldset>
  );
}
