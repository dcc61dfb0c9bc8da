// The run states the canvas's widgets show. A monitored widget's changes (results, its
// monitoring flag) show at the next step of the pulse clock, together. A run's start shows at
// once, since a running widget takes no clicks; so does every change of a widget that is not
// monitored, which the user runs by hand and may click again as soon as it is done.
// Without a GPU the page draws every frame that changes anything on the processor, at a cost of
// several milliseconds whatever its size: the answers of 50 monitors came in one by one and had
// the page draw 30 to 40 frames a second for them, which took frames from a zoom or a drag. On
// the pulse's step they share the frame the glows are drawn in anyway.
import { onScopeDispose, shallowReactive, toRaw, watch, type Ref } from "vue";
import type { WidgetRuntimeState } from "@/stores/widgetRuntime";
import { untilPulseStep } from "./pulseClock";
import type { RuntimeLookup } from "./services";

export function useShownRuntime(states: Ref<Map<string, WidgetRuntimeState>>): RuntimeLookup {
  const shown = shallowReactive(new Map<string, WidgetRuntimeState>());
  let timer: ReturnType<typeof setTimeout> | undefined;

  function showAll(): void {
    timer = undefined;
    const source = toRaw(states.value);
    for (const [id, state] of source) if (shown.get(id) !== state) shown.set(id, state);
    for (const id of [...shown.keys()]) if (!source.has(id)) shown.delete(id);
  }

  showAll();
  watch(
    () => [...states.value.values()],
    (list) => {
      let waiting = list.length !== shown.size;
      for (const state of list) {
        const before = shown.get(state.widgetId);
        if (before === state) continue;
        if (state.status === "running" || !(state.isMonitoring || before?.isMonitoring))
          shown.set(state.widgetId, state);
        else waiting = true;
      }
      if (waiting) timer ??= setTimeout(showAll, untilPulseStep());
    },
  );
  onScopeDispose(() => clearTimeout(timer));
  return (id) => shown.get(id);
}
