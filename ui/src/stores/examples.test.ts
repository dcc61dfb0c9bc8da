import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import { expectedTemplates } from "@/testing/exampleTemplates";
import { expectedDevWorkspace, expectedGamingWorkspace } from "@/testing/exampleWorkspaces";
import { createPreferencesStore } from "./preferences";
import { createTemplatesStore } from "./templates";
import { createWorkspacesStore } from "./workspaces";

const NOW = "2025-12-12T00:00:00.000Z";

describe("first-launch import of the examples", () => {
  let fake: FakeBridge;
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(NOW));
    vi.spyOn(console, "log").mockImplementation(() => {});
    fake = installFakeBridge();
    fake
      .on("save_workspace", () => null)
      .on("save_template", () => null)
      .on("load_preferences", nativeDefaults)
      .on("save_preferences", () => null);
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("sends the two example workspaces, dev first, member for member", async () => {
    const prefs = createPreferencesStore();
    const store = createWorkspacesStore(prefs);
    await store.loadExampleWorkspaces();
    const sent = fake.callsOf("save_workspace").map((args) => args.workspace);
    expect(sent).toEqual([
      { ...expectedDevWorkspace, createdAt: NOW, updatedAt: NOW },
      { ...expectedGamingWorkspace, createdAt: NOW, updatedAt: NOW },
    ]);
    for (const workspace of sent as { widgets: { id: string }[] }[]) {
      const ids = workspace.widgets.map((w) => w.id);
      expect(new Set(ids).size).toBe(ids.length);
    }
    // Neither the active workspace nor the order list changes apart from the appended ids.
    expect(store.activeWorkspaceId.value).toBeNull();
    expect(prefs.preferences.value.workspacesOrder).toEqual([
      "example-workspace-dev",
      "example-workspace-gaming",
    ]);
  });

  it("sends the six templates in file order and stores their order", async () => {
    const prefs = createPreferencesStore();
    const store = createTemplatesStore(prefs);
    await store.loadExampleTemplates();
    expect(fake.callsOf("save_template").map((args) => args.template)).toEqual(
      expectedTemplates.map((t) => ({ ...t, createdAt: NOW, updatedAt: NOW })),
    );
    expect(prefs.preferences.value.templatesOrder).toEqual(expectedTemplates.map((t) => t.id));
  });

  it("goes on with the next example when one is refused", async () => {
    fake.on("save_workspace", (args) => {
      if ((args.workspace as { id: string }).id === "example-workspace-dev") throw "disk full";
      return null;
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const store = createWorkspacesStore(createPreferencesStore());
    await store.loadExampleWorkspaces();
    expect(store.workspaces.value.map((w) => w.id)).toEqual(["example-workspace-gaming"]);
  });
});
