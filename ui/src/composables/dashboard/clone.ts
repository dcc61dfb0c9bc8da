import { toRaw } from "vue";

/** A deep copy of a JSON-shaped record, detached from the page's reactive state. */
export function cloneRecord<T>(value: T): T {
  return JSON.parse(JSON.stringify(toRaw(value))) as T;
}
