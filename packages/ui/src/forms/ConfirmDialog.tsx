import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { Button } from "../kit/Button";

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  children?: ReactNode;
  confirmLabel: ReactNode;
  cancelLabel?: ReactNode;
  tone?: "default" | "danger";
  /** Text the user must type, exactly, before confirming. */
  requireText?: string;
  busy?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

function showModal(dialog: HTMLDialogElement) {
  if (typeof dialog.showModal === "function") dialog.showModal();
  else dialog.setAttribute("open", "");
}

function closeDialog(dialog: HTMLDialogElement) {
  if (typeof dialog.close === "function") dialog.close();
  else dialog.removeAttribute("open");
}

/** A modal confirmation that never closes itself: its owner changes `open` in `onConfirm` or `onCancel`. */
export function ConfirmDialog({
  open,
  title,
  children,
  confirmLabel,
  cancelLabel,
  tone = "default",
  requireText,
  busy = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const { t } = useI18n();
  const id = useId();
  const dialog = useRef<HTMLDialogElement>(null);
  const typedInput = useRef<HTMLInputElement>(null);
  const cancelButton = useRef<HTMLButtonElement>(null);
  const [typed, setTyped] = useState("");
  const allowed = requireText === undefined || typed.trim() === requireText;

  useEffect(() => {
    const element = dialog.current!;
    const showing = element.hasAttribute("open");
    if (open && !showing) {
      setTyped("");
      showModal(element);
      if (typedInput.current) typedInput.current.focus();
      else if (tone === "danger") cancelButton.current?.focus();
    } else if (!open && showing) {
      closeDialog(element);
    }
  }, [open, tone]);

  return (
    <dialog
      ref={dialog}
      className={`hvt-dialog hvt-dialog--${tone}`}
      aria-labelledby={`${id}-title`}
      aria-describedby={children ? `${id}-body` : undefined}
      onCancel={(event) => {
        event.preventDefault();
        if (!busy) onCancel();
      }}
    >
      <form
        className="hvt-dialog__form"
        onSubmit={(event) => {
          event.preventDefault();
          if (allowed && !busy) onConfirm();
        }}
      >
        <h2 className="hvt-dialog__title" id={`${id}-title`}>
          {title}
        </h2>
        {children && (
          <div className="hvt-dialog__body" id={`${id}-body`}>
            {children}
          </div>
        )}
        {requireText !== undefined && (
          <div className="hvt-field">
            <label className="hvt-field__label" htmlFor={`${id}-typed`}>
              {t("ui.dialog.type_to_confirm", { text: requireText })}
            </label>
            <input
              ref={typedInput}
              id={`${id}-typed`}
              className="hvt-input hvt-mono"
              value={typed}
              autoComplete="off"
              spellCheck={false}
              onChange={(event) => setTyped(event.target.value)}
            />
          </div>
        )}
        <div className="hvt-dialog__actions">
          <Button ref={cancelButton} variant="ghost" disabled={busy} onClick={onCancel}>
            {cancelLabel ?? t("ui.action.cancel")}
          </Button>
          <Button type="submit" variant={tone === "danger" ? "danger" : "primary"} busy={busy} disabled={!allowed}>
            {confirmLabel}
          </Button>
        </div>
      </form>
    </dialog>
  );
}
