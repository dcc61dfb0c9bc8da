// The window height the quick-access page asks for: header, anchor editor, list and footer.

export const HEADER_HEIGHT = 45;
export const ANCHOR_EDITOR_HEIGHT = 132;
export const FOOTER_HEIGHT = 50;
export const LIST_PADDING = 32;
export const ITEM_HEIGHT = 60;
export const EMPTY_LIST_HEIGHT = 200;
export const MIN_WINDOW_HEIGHT = 200;

export function quickAccessHeight(items: number, editorShown: boolean): number {
  const list = items === 0 ? EMPTY_LIST_HEIGHT : LIST_PADDING + ITEM_HEIGHT * items;
  const editor = editorShown ? ANCHOR_EDITOR_HEIGHT : 0;
  return Math.max(MIN_WINDOW_HEIGHT, HEADER_HEIGHT + editor + list + FOOTER_HEIGHT);
}
