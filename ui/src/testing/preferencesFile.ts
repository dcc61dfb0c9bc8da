// The native side's "preferences.json" for page tests: loads answer the record, saves replace it
// with the stored members only, as the native commands do.
import type { FakeBridge } from "./fakeBridge";
import type { UserPreferences } from "@/types/records";

/** The record a fresh installation answers. */
export function nativeDefaults(): UserPreferences {
  return {
    firstLaunch: true,
    autoStartMonitors: true,
    anchor: { show: true, edge: "top", positionPercent: 0.9, color: "", width: 30, height: 3 },
    showConsole: false,
    checkForUpdatesAutomatically: true,
    lastUpdateCheck: null,
    workspacesOrder: [],
    workspacesHidden: [],
    templatesOrder: [],
    quickAccessOrder: [],
    helpTooltipsShown: [],
  };
}

export interface PreferencesFile {
  /** What the file holds now; a test may change it as another writer would. */
  record: UserPreferences;
}

export function preferencesFile(
  fake: FakeBridge,
  initial: UserPreferences = nativeDefaults(),
): PreferencesFile {
  const file: PreferencesFile = { record: JSON.parse(JSON.stringify(initial)) };
  fake
    .on("load_preferences", () => file.record)
    .on("save_preferences", (args) => {
      const sent = args.preferences as Partial<UserPreferences>;
      const record = nativeDefaults();
      // A left-out member is written with its default, never with the value stored before.
      for (const key of Object.keys(record) as (keyof UserPreferences)[])
        if (key in sent) Object.assign(record, { [key]: sent[key] });
      record.anchor = { ...nativeDefaults().anchor, ...sent.anchor };
      file.record = record;
      return null;
    });
  return file;
}
