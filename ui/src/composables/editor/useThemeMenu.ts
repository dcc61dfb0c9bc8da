// The theme switcher's menu: open state, placement, and the trial of a theme under the pointer.
import { computed, ref } from "vue";
import { useThemes, type PageTheme, type ThemesStore } from "@/stores/themes";
import { placeThemeMenu, themeMenuSections } from "./themeSections";

export function useThemeMenu(store: ThemesStore = useThemes()) {
  const isOpen = ref(false);
  const position = ref({ top: 0, left: 0 });
  const previewId = ref<string | null>(null);
  const sections = computed(() => themeMenuSections(store.themes.value));

  function applyActiveTheme(): void {
    const active = store.activeTheme.value;
    if (active) store.applyTheme(active);
  }

  /** A failed switch is not reported: the page keeps the colours it shows. */
  function activate(id: string): void {
    void store.setActiveTheme(id).catch(() => {});
  }

  function toggle(button: Element): void {
    if (isOpen.value) {
      isOpen.value = false;
      return;
    }
    position.value = placeThemeMenu(button.getBoundingClientRect(), window.innerWidth);
    isOpen.value = true;
  }

  function choose(id: string): void {
    // The chosen theme is the one on trial: it stays on screen without a second apply.
    previewId.value = null;
    activate(id);
    isOpen.value = false;
  }

  function startPreview(theme: PageTheme): void {
    store.applyTheme(theme);
    previewId.value = theme.id;
  }

  function endPreview(): void {
    if (previewId.value === null) return;
    previewId.value = null;
    applyActiveTheme();
  }

  /** A click outside the menu and its button ends a trial and closes the menu. */
  function onDocumentClick(target: EventTarget | null, inside: (Element | null)[]): void {
    if (!isOpen.value) return;
    if (target instanceof Node && inside.some((element) => element?.contains(target))) return;
    endPreview();
    isOpen.value = false;
  }

  return {
    activeThemeId: store.activeThemeId,
    isOpen,
    position,
    previewId,
    sections,
    applyActiveTheme,
    activate,
    toggle,
    choose,
    startPreview,
    endPreview,
    onDocumentClick,
  };
}
