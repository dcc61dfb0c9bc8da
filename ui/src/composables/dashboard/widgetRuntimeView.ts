// How a widget shows its runs: hover text, the judged colour of a monitored widget, the spinner
// of a long run and the bar that fills between periodic runs.
import { onScopeDispose, ref, watch, watchEffect, type Ref } from "vue";
import { usePageShown } from "./pageVisibility";
import type { ThemeColors, Widget } from "@/types/records";
import { monitorInterval } from "./monitorable";
import type { RuntimeView } from "./services";

/** A run still going after this long shows the spinner. */
export const LOADING_DELAY_MS = 1000;
export const PROGRESS_TICK_MS = 50;

const IDLE: RuntimeView = { status: "idle", isMonitoring: false };

// The form of Date's toLocaleString, made once: making it costs more than the rest of a hover
// text, and every check of every monitor writes its widget's text anew.
const LAST_RUN_FORMAT = new Intl.DateTimeFormat(undefined, {
  year: "numeric",
  month: "numeric",
  day: "numeric",
  hour: "numeric",
  minute: "numeric",
  second: "numeric",
});

function runTime(value: RuntimeView["lastRun"]): number | null {
  if (value === null || value === undefined) return null;
  const time = new Date(value).getTime();
  return Number.isNaN(time) ? null : time;
}

export function hoverText(widget: Widget, runtime: RuntimeView | undefined): string {
  const state = runtime ?? IDLE;
  const action = widget.action;
  const lines: string[] = [];
  const jsonPathLine = (v: { jsonPath?: string | null; expectedValue?: string | null }) =>
    `Validation: ${v.jsonPath ?? ""} = "${v.expectedValue ?? ""}"`;
  if (action?.type === "monitor" && action.validation?.mode === "jsonPath") {
    lines.push(jsonPathLine(action.validation));
  }
  if (action?.type === "command" && action.interval) {
    if (state.statusCode !== null && state.statusCode !== undefined) {
      lines.push(`Exit code: ${state.statusCode}`);
    }
    if (state.latencyMs) lines.push(`Duration: ${state.latencyMs}ms`);
    const validation = action.validation;
    if (validation?.mode === "exitCode") {
      lines.push(`Validation: expected exit code ${validation.expectedExitCode ?? 0}`);
    } else if (validation?.mode === "jsonPath") {
      lines.push(jsonPathLine(validation));
    }
  }
  const lastRun = runTime(state.lastRun);
  if (lastRun !== null) lines.push(`Last run: ${LAST_RUN_FORMAT.format(lastRun)}`);
  if (state.lastResult) lines.push(`Result: ${state.lastResult}`);
  return lines.join("\n");
}

export interface WidgetStatusView {
  statusColour: Ref<string | null>;
  loadingOverlay: Ref<boolean>;
}

/**
 * The judged colour is shown only on a monitored periodic widget; it stays through the next
 * "running" and goes when the scheduler sets "idle" on stopping.
 */
export function useWidgetStatus(
  widget: () => Widget,
  runtime: () => RuntimeView | undefined,
  theme: () => Pick<ThemeColors, "success" | "error"> | null | undefined,
): WidgetStatusView {
  const statusColour = ref<string | null>(null);
  const loadingOverlay = ref(false);
  const coloursOn = ref(false);
  let loadingTimer: ReturnType<typeof setTimeout> | undefined;

  watch(
    () => (runtime() ?? IDLE).status,
    (status) => {
      clearTimeout(loadingTimer);
      loadingTimer = undefined;
      if (status === "running") {
        loadingTimer = setTimeout(() => {
          loadingOverlay.value = true;
          coloursOn.value = true;
        }, LOADING_DELAY_MS);
        return;
      }
      loadingOverlay.value = false;
      if (status === "success" || status === "error") {
        coloursOn.value = true;
      } else {
        coloursOn.value = false;
        statusColour.value = null;
      }
    },
    { immediate: true },
  );

  watchEffect(() => {
    const state = runtime() ?? IDLE;
    if (!coloursOn.value || !state.isMonitoring || monitorInterval(widget().action) === 0) return;
    const action = widget().action;
    const validation =
      action?.type === "monitor" || action?.type === "command" ? action.validation : null;
    if (state.status === "success")
      statusColour.value = validation?.okColor || theme()?.success || null;
    else if (state.status === "error")
      statusColour.value = validation?.koColor || theme()?.error || null;
  });

  onScopeDispose(() => clearTimeout(loadingTimer));
  return { statusColour, loadingOverlay };
}

/** Percent of the period since the last run; a full period shows as empty until the next run. */
export function progressPercent(lastRun: number, now: number, periodMs: number): number {
  const percent = Math.min(((now - lastRun) / periodMs) * 100, 100);
  return percent === 100 ? 0 : percent;
}

export function useWidgetProgress(
  widget: () => Widget,
  runtime: () => RuntimeView | undefined,
  configMode: () => boolean,
  hovered: () => boolean,
): Ref<number> {
  const percent = ref(0);
  // Not while the window is hidden: nobody sees the bar, and in a hidden page its 20 changes a
  // second grew the web process by hundreds of MB a minute with 200 monitors.
  const shown = usePageShown();
  let timer: ReturnType<typeof setInterval> | undefined;

  function stop(): void {
    clearInterval(timer);
    timer = undefined;
  }

  watch(
    () => {
      const state = runtime() ?? IDLE;
      return [
        state.isMonitoring,
        runTime(state.lastRun),
        configMode(),
        monitorInterval(widget().action),
        shown.value,
        hovered(),
      ] as const;
    },
    ([monitoring, lastRun, editing, interval, visible, hover]) => {
      stop();
      if (!monitoring || editing || interval === 0 || !visible) {
        percent.value = 0;
        return;
      }
      // The bar shows only under the mouse: 200 monitors ticking unseen kept the page's one
      // thread busy drawing and delayed their own checks.
      if (!hover) return;
      const from = lastRun ?? Date.now();
      const tick = () => (percent.value = progressPercent(from, Date.now(), interval * 1000));
      tick();
      timer = setInterval(tick, PROGRESS_TICK_MS);
    },
    { immediate: true },
  );

  onScopeDispose(stop);
  return percent;
}
