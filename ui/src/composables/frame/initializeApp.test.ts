import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import {
  createPreferencesStore,
  pageDefaults,
  PREFERENCES_DEBOUNCE_MS,
} from "@/stores/preferences";
import { createStatsStore } from "@/stores/stats";
import { createTemplatesStore } from "@/stores/templates";
import { createThemesStore } from "@/stores/themes";
import { createWorkspacesStore } from "@/stores/workspaces";
import { createAppInitialization, type StartUpStores } from "./initializeApp";

const LOADS = ["load_themes", "load_workspaces", "load_templates", "load_stats"];

function makeStores(): StartUpStores {
  const preferences = createPreferencesStore();
  return {
    preferences,
    workspaces: createWorkspacesStore(preferences),
    templates: createTemplatesStore(preferences),
    themes: createThemesStore(),
    stats: createStatsStore(),
  };
}

interface StoredRecords {
  workspaces: Map<string, unknown>;
  templates: Map<string, unknown>;
}

/** A native side that keeps what the page saves and answers the loads from it. */
function nativeSide(fake: FakeBridge, stored: Record<string, unknown>): StoredRecords {
  const workspaces = new Map<string, unknown>();
  const templates = new Map<string, unknown>();
  fake
    .on("load_preferences", () => stored)
    .on("save_preferences", (a) => void Object.assign(stored, a.preferences))
    .on(
      "save_workspace",
      (a) => void workspaces.set((a.workspace as { id: string }).id, a.workspace),
    )
    .on("save_template", (a) => void templates.set((a.template as { id: string }).id, a.template))
    .on("load_workspaces", () => [...workspaces.values()])
    .on("load_templates", () => [...templates.values()])
    .on("load_themes", () => [])
    .on("load_active_theme", () => "theme-dark")
    .on("load_stats", () => ({
      widgets: [],
      app: { nbLaunch: 4, nbMaximize: 0 },
      version: 1,
      lastUpdated: "2025-01-01T00:00:00Z",
    }))
    .on("save_stats", () => null)
    .on("plugin:autostart|enable", () => null);
  return { workspaces, templates };
}

const order = (fake: FakeBridge) => fake.calls.map((c) => c.cmd);

describe("initializeApp", () => {
  let fake: FakeBridge;
  let stored: Record<string, unknown>;
  let stores: StartUpStores;
  let records: StoredRecords;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake = installFakeBridge();
    stored = { firstLaunch: true };
    records = nativeSide(fake, stored);
    stores = makeStores();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("on the first launch imports the examples before the stores load, then applies and counts", async () => {
    const applied = vi.spyOn(stores.themes, "applyTheme");
    const start = createAppInitialization(stores);
    await start.initializeApp();

    const cmds = order(fake);
    expect(cmds.slice(0, 2)).toEqual(["load_preferences", "save_preferences"]);
    const lastImport = Math.max(
      cmds.lastIndexOf("save_workspace"),
      cmds.lastIndexOf("save_template"),
      cmds.indexOf("plugin:autostart|enable"),
    );
    expect(cmds.filter((c) => c === "save_workspace")).toHaveLength(2);
    expect(cmds.filter((c) => c === "save_template")).toHaveLength(6);
    expect(cmds.lastIndexOf("save_workspace")).toBeLessThan(cmds.indexOf("save_template"));
    expect(cmds.lastIndexOf("save_template")).toBeLessThan(cmds.indexOf("plugin:autostart|enable"));
    for (const load of LOADS) expect(cmds.lastIndexOf(load)).toBeGreaterThan(lastImport);

    // The first start shows the examples it has just saved.
    expect(stores.workspaces.workspaces.value.map((w) => w.id)).toEqual([
      "example-workspace-dev",
      "example-workspace-gaming",
    ]);
    expect(stores.templates.templates.value).toHaveLength(6);
    expect(applied).toHaveBeenCalledOnce();
    expect(applied.mock.calls[0][0].id).toBe("theme-dark");
    expect(stores.stats.statsData.value.app.nbLaunch).toBe(5);
    expect(start.initialized.value).toBe(true);
    expect(start.initializing.value).toBe(false);

    // firstLaunch is cleared by the throttled save.
    expect(stores.preferences.preferences.value.firstLaunch).toBe(false);
    await vi.advanceTimersByTimeAsync(PREFERENCES_DEBOUNCE_MS);
    expect(fake.callsOf("save_preferences").at(-1)!.preferences).toMatchObject({
      firstLaunch: false,
    });
  });

  it.each([{ fails: false }, { fails: true }])(
    "settles after the frame that follows the start-up, drawn, when it fails too: $fails",
    async ({ fails }) => {
      stored.firstLaunch = fails;
      if (fails)
        fake.on("save_preferences", () => {
          throw "disk full";
        });
      const frames: FrameRequestCallback[] = [];
      vi.spyOn(window, "requestAnimationFrame").mockImplementation((frame) => frames.push(frame));
      const start = createAppInitialization(stores);
      await start.initializeApp().catch(() => {});
      await vi.advanceTimersByTimeAsync(0);
      expect(start.settled.value).toBe(false);
      // The frame's callbacks run before it is drawn: settled comes after them.
      frames.splice(0).forEach((frame) => frame(0));
      expect(start.settled.value).toBe(false);
      await vi.advanceTimersByTimeAsync(0);
      expect(start.settled.value).toBe(true);
    },
  );

  it("runs the four loads together", async () => {
    stored.firstLaunch = false;
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    fake.on("load_workspaces", async () => {
      await gate;
      return [];
    });
    const running = createAppInitialization(stores).initializeApp();
    await vi.waitFor(() => {
      for (const load of LOADS) expect(order(fake)).toContain(load);
    });
    release();
    await running;
  });

  it.each([{ firstLaunch: false }, { firstLaunch: true }])(
    "takes the loads the document asked for early, unless the examples were saved since: $firstLaunch",
    async ({ firstLaunch }) => {
      stored.firstLaunch = firstLaunch;
      const at = "2025-01-01T00:00:00Z";
      records.workspaces.set("mine", {
        id: "mine",
        name: "Mine",
        widgets: [],
        createdAt: at,
        updatedAt: at,
      });
      // Complete, as a start before has written them: nothing is written before the loads.
      Object.assign(stored, { ...pageDefaults(), firstLaunch });
      const asked = ["load_preferences", "load_active_theme", ...LOADS];
      window.__TESSALINE_EARLY__ = Object.fromEntries(asked.map((cmd) => [cmd, fake.invoke(cmd)]));
      fake.calls.length = 0;
      try {
        await createAppInitialization(stores).initializeApp();
      } finally {
        delete window.__TESSALINE_EARLY__;
      }
      const loads = order(fake).filter((cmd) => asked.includes(cmd));
      // The examples' saves drop what was asked before them: the stores load them afresh. The
      // launch count reads the file again before it writes, either way.
      if (firstLaunch)
        expect(loads).toEqual(expect.arrayContaining([...LOADS, "load_active_theme"]));
      else expect(loads).toEqual(["load_stats"]);
      expect(stores.workspaces.workspaces.value.map((w) => w.id).sort()).toEqual(
        firstLaunch ? ["example-workspace-dev", "example-workspace-gaming", "mine"] : ["mine"],
      );
    },
  );

  const notFirst: [string, (f: FakeBridge) => void][] = [
    [
      "the stored preferences say it is not the first launch",
      () => void (stored.firstLaunch = false),
    ],
    [
      "the stored preferences could not be read",
      (f) =>
        void f.on("load_preferences", () => {
          throw "Failed to parse preferences";
        }),
    ],
  ];
  it.each(notFirst)("imports nothing when %s", async (_, arrange) => {
    arrange(fake);
    fake.on("load_workspaces", () => [
      {
        id: "mine",
        name: "Mine",
        widgets: [],
        createdAt: "2025-01-01T00:00:00Z",
        updatedAt: "2025-01-01T00:00:00Z",
      },
    ]);
    const start = createAppInitialization(stores);
    await start.initializeApp();
    const cmds = order(fake);
    for (const cmd of ["save_workspace", "save_template", "plugin:autostart|enable"])
      expect(cmds).not.toContain(cmd);
    for (const load of LOADS) expect(cmds).toContain(load);
    expect(start.initialized.value).toBe(true);
  });

  it("after preferences read as the defaults keeps every stored example and launch at login", async () => {
    // What an unparsable preferences file gives: the defaults, which say first launch.
    const at = "2025-01-01T00:00:00Z";
    const edited = { id: "example-workspace-dev", name: "My dev", widgets: [] };
    records.workspaces.set(edited.id, { ...edited, createdAt: at, updatedAt: at });
    const template = {
      id: "001-template-title",
      name: "Mine",
      category: "Text",
      widgetType: "title",
    };
    records.templates.set(template.id, { ...template, createdAt: at, updatedAt: at });

    const start = createAppInitialization(stores);
    await start.initializeApp();

    expect(fake.callsOf("save_workspace").map((a) => (a.workspace as { id: string }).id)).toEqual([
      "example-workspace-gaming",
    ]);
    const savedTemplates = fake
      .callsOf("save_template")
      .map((a) => (a.template as { id: string }).id);
    expect(savedTemplates).toHaveLength(5);
    expect(savedTemplates).not.toContain(template.id);
    expect(order(fake)).not.toContain("plugin:autostart|enable");
    expect(stores.workspaces.workspaces.value.find((w) => w.id === edited.id)?.name).toBe("My dev");
    expect(stores.templates.templates.value.find((t) => t.id === template.id)?.name).toBe("Mine");
    expect(start.initialized.value).toBe(true);
    await vi.advanceTimersByTimeAsync(PREFERENCES_DEBOUNCE_MS);
    expect(stored.firstLaunch).toBe(false);
  });

  it("goes on and still clears firstLaunch when launch at login cannot be switched on", async () => {
    fake.on("plugin:autostart|enable", () => {
      throw "no autostart folder";
    });
    const start = createAppInitialization(stores);
    await start.initializeApp();
    expect(console.error).toHaveBeenCalledWith(
      "Failed to enable autostart:",
      "no autostart folder",
    );
    expect(start.initialized.value).toBe(true);
    await vi.advanceTimersByTimeAsync(PREFERENCES_DEBOUNCE_MS);
    expect(stored.firstLaunch).toBe(false);
  });

  it("rejects with the error when writing the preferences back fails, and can start again", async () => {
    fake.on("save_preferences", () => {
      throw "disk full";
    });
    const start = createAppInitialization(stores);
    await expect(start.initializeApp()).rejects.toBe("disk full");
    expect(order(fake)).toEqual(["load_preferences", "save_preferences"]);
    expect(start.initialized.value).toBe(false);
    expect(start.initializing.value).toBe(false);
    expect(console.error).toHaveBeenCalledWith("App initialization failed:", "disk full");

    fake.on("save_preferences", (a) => void Object.assign(stored, a.preferences));
    await start.initializeApp();
    expect(start.initialized.value).toBe(true);
  });

  it("skips a second call while it runs and after it succeeded", async () => {
    const start = createAppInitialization(stores);
    const first = start.initializeApp();
    await start.initializeApp();
    await first;
    await start.initializeApp();
    expect(fake.callsOf("load_themes")).toHaveLength(1);
    expect(fake.callsOf("save_workspace")).toHaveLength(2);
    const skipped = vi
      .mocked(console.log)
      .mock.calls.filter((c) => c[0] === "App already initialized or initializing, skipping...");
    expect(skipped).toHaveLength(2);
  });
});
