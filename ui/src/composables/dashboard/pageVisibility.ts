// Whether the page is shown: false while its window is hidden (the main window lives hidden in
// the tray). One listener for the whole page, made at the first use.
import { readonly, ref, type Ref } from "vue";

let shown: Ref<boolean> | undefined;

export function usePageShown(): Readonly<Ref<boolean>> {
  if (!shown) {
    const state = ref(document.visibilityState !== "hidden");
    document.addEventListener("visibilitychange", () => {
      state.value = document.visibilityState !== "hidden";
    });
    shown = state;
  }
  return readonly(shown);
}
