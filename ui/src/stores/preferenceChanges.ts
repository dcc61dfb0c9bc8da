// What a page changed in its preferences since it last knew the stored record, and that change put
// over a freshly read record: several windows write the same file, so a page must never write back
// members it did not change.
import type { AnchorPreferences, UserPreferences } from "@/types/records";

/** Changed top-level members; `anchor` holds only its changed members. */
export type PreferenceChanges = Partial<Omit<UserPreferences, "anchor">> & {
  anchor?: Partial<AnchorPreferences>;
};

/** The stored members, without the page-only keys. */
const RECORD_KEYS = [
  "firstLaunch",
  "autoStartMonitors",
  "anchor",
  "showConsole",
  "checkForUpdatesAutomatically",
  "lastUpdateCheck",
  "workspacesOrder",
  "workspacesHidden",
  "templatesOrder",
  "quickAccessOrder",
  "helpTooltipsShown",
] as const satisfies readonly (keyof UserPreferences)[];

function sameValue(a: unknown, b: unknown): boolean {
  if (Array.isArray(a) && Array.isArray(b))
    return a.length === b.length && a.every((item, i) => sameValue(item, b[i]));
  return a === b;
}

/** A copy that shares nothing with the page's reactive record. */
function copy<T>(value: T): T {
  return Array.isArray(value) ? (value.map(copy) as T) : value;
}

/**
 * The members of `current` that differ from `known`, per top-level member and, inside `anchor`,
 * per member. A member `current` lacks (an anchor given with only `show`) is no change.
 */
export function changesSince(known: Partial<UserPreferences>, current: UserPreferences) {
  const changes: Record<string, unknown> = {};
  for (const key of RECORD_KEYS) {
    if (key === "anchor" || current[key] === undefined) continue;
    if (!sameValue(current[key], known[key])) changes[key] = copy(current[key]);
  }
  const anchor: Record<string, unknown> = {};
  const knownAnchor: Partial<AnchorPreferences> = known.anchor ?? {};
  for (const [member, value] of Object.entries(current.anchor ?? {})) {
    if (value !== undefined && value !== knownAnchor[member as keyof AnchorPreferences])
      anchor[member] = value;
  }
  if (Object.keys(anchor).length > 0) changes.anchor = anchor;
  return changes as PreferenceChanges;
}

export function isEmpty(changes: PreferenceChanges): boolean {
  return Object.keys(changes).length === 0;
}

/** `record` with the changes put over it; the anchor is merged member by member. */
export function withChanges<T extends Partial<UserPreferences>>(
  record: T,
  changes: PreferenceChanges,
): T {
  const { anchor, ...members } = changes;
  const merged = { ...record, ...members };
  if (anchor) merged.anchor = { ...record.anchor, ...anchor } as AnchorPreferences;
  return merged;
}
