import { prefersReducedMotion } from "../appearance/motion";

export interface SpringPreset {
  stiffness: number;
  damping: number;
}

export const NAV_SPRING: SpringPreset = { stiffness: 230, damping: 19 };
export const PRESS_SPRING: SpringPreset = { stiffness: 420, damping: 13 };
export const TILT_SPRING: SpringPreset = { stiffness: 140, damping: 18 };

export interface SpringValue {
  position: number;
  velocity: number;
  target: number;
}

const REST = 0.0005;

/** Advances one value by `seconds`; false once it has settled (and snapped onto its target). */
export function stepSpring(value: SpringValue, { stiffness, damping }: SpringPreset, seconds: number): boolean {
  value.velocity += (stiffness * (value.target - value.position) - damping * value.velocity) * seconds;
  value.position += value.velocity * seconds;
  if (Math.abs(value.velocity) > REST || Math.abs(value.target - value.position) > REST) return true;
  value.position = value.target;
  value.velocity = 0;
  return false;
}

/** The step of one frame: the time since the previous one, at most 32 ms; 16 ms when no time has passed. */
export function frameStep(elapsedMs: number): number {
  return elapsedMs <= 0 ? 0.016 : Math.min(elapsedMs / 1000, 0.032);
}

export interface Spring<Name extends string> {
  /** New targets; names the spring does not hold are ignored. */
  set(targets: Partial<Record<Name, number>>): void;
  /** Places values at once, at rest, and calls the frame callback once. */
  jump(values: Partial<Record<Name, number>>): void;
  stop(): void;
}

/** Animates named values towards their targets, one step per animation frame while any moves. */
export function createSpring<Name extends string>(
  names: readonly Name[],
  preset: SpringPreset,
  onFrame: (positions: Record<Name, number>) => void,
): Spring<Name> {
  const values = new Map<string, SpringValue>(names.map((name) => [name, { position: 0, velocity: 0, target: 0 }]));
  let frame: number | null = null;
  let last = 0;

  const report = () =>
    onFrame(Object.fromEntries(names.map((name) => [name, values.get(name)!.position])) as Record<Name, number>);

  const tick = (now: number) => {
    frame = null;
    const seconds = frameStep(now - last);
    last = now;
    let moving = false;
    for (const value of values.values()) moving = stepSpring(value, preset, seconds) || moving;
    report();
    if (moving) frame = requestAnimationFrame(tick);
  };

  const stop = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
  };

  const assign = (given: Partial<Record<Name, number>>, apply: (value: SpringValue, to: number) => void) => {
    for (const [name, to] of Object.entries(given) as [string, number | undefined][]) {
      const value = values.get(name);
      if (value && to !== undefined) apply(value, to);
    }
  };

  return {
    set(targets) {
      assign(targets, (value, to) => {
        value.target = to;
      });
      if (prefersReducedMotion()) {
        stop();
        for (const value of values.values()) Object.assign(value, { position: value.target, velocity: 0 });
        report();
      } else if (frame === null) {
        last = performance.now();
        frame = requestAnimationFrame(tick);
      }
    },
    jump(given) {
      assign(given, (value, to) => Object.assign(value, { position: to, target: to, velocity: 0 }));
      report();
    },
    stop,
  };
}
