import type { Component } from "vue";

/** One entry of a pop-up menu; a separator carries no action. */
export interface ContextMenuItem {
  label: string;
  /** An icon component, or a text shown as it is. */
  icon?: Component | string;
  action?: () => void;
  danger?: boolean;
  separator?: boolean;
  disabled?: boolean;
}

export function menuSeparator(): ContextMenuItem {
  return { label: "", separator: true };
}
