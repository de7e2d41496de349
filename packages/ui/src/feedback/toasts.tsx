import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useI18n } from "../i18n/I18nProvider";
import { Icon } from "../kit/Icon";
import { IconButton } from "../kit/Button";
import { TOAST_DURATION_MS } from "../timing";
import { roleOf, TONE_ICONS } from "./tones";

export type ToastTone = "neutral" | "info" | "success" | "warning" | "danger";

export interface Toast {
  id: number;
  tone: ToastTone;
  message: string;
  action?: { label: string; onClick: () => void };
}

export interface ToastApi {
  /** Adds a toast and returns its id; a fifth toast pushes out the oldest. */
  show(toast: Omit<Toast, "id" | "tone"> & { tone?: ToastTone }): number;
  dismiss(id: number): void;
}

const ToastContext = createContext<ToastApi | null>(null);
const MAX_TOASTS = 4;

export function ToastProvider({ children }: { children?: ReactNode }) {
  const { t } = useI18n();
  const [toasts, setToasts] = useState<Toast[]>([]);
  const counter = useRef(0);
  const api = useMemo<ToastApi>(
    () => ({
      show({ tone = "neutral", message, action }) {
        const id = ++counter.current;
        setToasts((list) => [...list.slice(-(MAX_TOASTS - 1)), { id, tone, message, action }]);
        return id;
      },
      dismiss(id) {
        setToasts((list) => (list.some((toast) => toast.id === id) ? list.filter((toast) => toast.id !== id) : list));
      },
    }),
    [],
  );
  return (
    <ToastContext.Provider value={api}>
      {children}
      <section className="hvt-toasts" aria-label={t("ui.toast.region")}>
        {toasts.map((toast) => (
          <ToastItem key={toast.id} toast={toast} onDismiss={api.dismiss} />
        ))}
      </section>
    </ToastContext.Provider>
  );
}

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error("useToast() needs a <ToastProvider> above it");
  return api;
}

/** One toast; it dismisses itself after its time on screen, which the pointer or the focus pauses. */
export function ToastItem({ toast, onDismiss }: { toast: Toast; onDismiss: (id: number) => void }) {
  const { t } = useI18n();
  const [paused, setPaused] = useState(false);
  const remaining = useRef(TOAST_DURATION_MS);

  useEffect(() => {
    if (paused) return;
    const started = Date.now();
    const timer = setTimeout(() => onDismiss(toast.id), remaining.current);
    return () => {
      clearTimeout(timer);
      remaining.current = Math.max(0, remaining.current - (Date.now() - started));
    };
  }, [paused, toast.id, onDismiss]);

  return (
    <div
      className={`hvt-toast hvt-toast--${toast.tone}`}
      role={roleOf(toast.tone)}
      onPointerEnter={() => setPaused(true)}
      onPointerLeave={() => setPaused(false)}
      onFocus={() => setPaused(true)}
      onBlur={() => setPaused(false)}
    >
      <Icon name={TONE_ICONS[toast.tone]} />
      <p className="hvt-toast__message">{toast.message}</p>
      {toast.action && (
        <button
          type="button"
          className="hvt-toast__action"
          onClick={() => {
            toast.action!.onClick();
            onDismiss(toast.id);
          }}
        >
          {toast.action.label}
        </button>
      )}
      <IconButton icon="close" label={t("ui.action.close")} size="sm" onClick={() => onDismiss(toast.id)} />
    </div>
  );
}
