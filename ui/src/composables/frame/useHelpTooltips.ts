// One-time help tips: at most one shown; a dismissed tip is remembered in the preferences.
import { readonly, shallowRef, type Ref } from "vue";
import { usePreferences, type PreferencesStore } from "@/stores/preferences";
import type { HelpTooltipEntry } from "./helpCatalogue";

export interface HelpTooltips {
  currentTooltip: Readonly<Ref<HelpTooltipEntry | null>>;
  targetElement: Readonly<Ref<Element | null>>;
  isTooltipShown(id: string): boolean;
  showHelpTooltip(entry: HelpTooltipEntry, target?: Element | string): void;
  dismissCurrentTooltip(): void;
  closeCurrentTooltip(): void;
}

export function createHelpTooltips(
  preferencesStore: PreferencesStore = usePreferences(),
): HelpTooltips {
  const current = shallowRef<HelpTooltipEntry | null>(null);
  const target = shallowRef<Element | null>(null);

  const shownIds = () => preferencesStore.preferences.value.helpTooltipsShown ?? [];

  function isTooltipShown(id: string): boolean {
    return shownIds().includes(id);
  }

  function showHelpTooltip(entry: HelpTooltipEntry, given?: Element | string): void {
    if (isTooltipShown(entry.id) || current.value) return;
    const element =
      given instanceof Element ? given : document.querySelector(given ?? entry.targetSelector);
    if (!element) {
      console.warn("[HelpTooltip] Element not found for tooltip: " + entry.id);
      return;
    }
    target.value = element;
    current.value = entry;
  }

  function closeCurrentTooltip(): void {
    current.value = null;
    target.value = null;
  }

  function dismissCurrentTooltip(): void {
    const entry = current.value;
    if (!entry) return;
    if (!isTooltipShown(entry.id)) {
      void preferencesStore.updatePreference("helpTooltipsShown", [...shownIds(), entry.id]);
    }
    closeCurrentTooltip();
  }

  return {
    currentTooltip: readonly(current),
    targetElement: readonly(target) as Readonly<Ref<Element | null>>,
    isTooltipShown,
    showHelpTooltip,
    dismissCurrentTooltip,
    closeCurrentTooltip,
  };
}

let pageTooltips: HelpTooltips | undefined;

/** The one help-tip state of this page. */
export function useHelpTooltips(): HelpTooltips {
  return (pageTooltips ??= createHelpTooltips());
}
