// The path field's preview of a script: which paths offer it and what the box shows.
import { ref } from "vue";
import { errorText, invoke } from "@/bridge";

export const PREVIEW_MAX_CHARS = 1000;
const PREVIEWED_ENDINGS = [".bat", ".ps1", ".cmd", ".sh"];

export function hasPreview(path: string | null | undefined): boolean {
  const lower = (path ?? "").toLowerCase();
  return PREVIEWED_ENDINGS.some((ending) => lower.endsWith(ending));
}

/** An answer of the full length may have been cut, so it is marked as such. */
export function previewText(answer: string): string {
  return answer.length === PREVIEW_MAX_CHARS ? `${answer}\n...` : answer;
}

export function useFilePreview() {
  const visible = ref(false);
  const text = ref("");
  // Each hover asks anew; an answer for an earlier hover is dropped.
  let request = 0;

  async function show(path: string): Promise<void> {
    const mine = ++request;
    visible.value = true;
    text.value = "";
    let shown: string;
    try {
      shown = previewText(await invoke("read_file_preview", { path, maxChars: PREVIEW_MAX_CHARS }));
    } catch (error) {
      shown = `Error: ${errorText(error)}`;
    }
    if (mine === request && visible.value) text.value = shown;
  }

  function hide(): void {
    request++;
    visible.value = false;
  }

  return { visible, text, show, hide };
}
