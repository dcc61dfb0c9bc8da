import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createThemesStore, type ThemesStore } from "@/stores/themes";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { Theme } from "@/types";
import { useThemePanel } from "./useThemePanel";

function stored(id: string, name: string, description: string | null = null): Theme {
  return {
    id,
    name,
    description,
    colors: {
      bgPrimary: "#101010",
      bgSecondary: "#202020",
      bgTertiary: "#303030",
      bgHover: "#404040",
      textPrimary: "#eeeeee",
      textSecondary: "#dddddd",
      textTertiary: "#cccccc",
      borderColor: "#505050",
      accentPrimary: "#ff0000",
      accentSecondary: "#ff8080",
      success: "#00ff00",
      warning: "#ffff00",
      error: "#ff0000",
      info: "#0000ff",
      shadowMd: "rgba(1, 2, 3, 0.5)",
      shadowLg: null,
    },
    isBuiltIn: false,
    createdAt: "2025-01-01T00:00:00.000Z",
    updatedAt: "2025-01-01T00:00:00.000Z",
  };
}

describe("theme panel", () => {
  let fake: FakeBridge;
  let file: Theme[];
  let store: ThemesStore;
  const dialog = {
    showAlert: vi.fn(async () => {}),
    showConfirm: vi.fn(async () => true),
  };

  beforeEach(async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    document.documentElement.removeAttribute("style");
    dialog.showAlert.mockClear();
    dialog.showConfirm.mockClear().mockResolvedValue(true);
    file = [stored("mine", "Mine", "Late night work")];
    fake = installFakeBridge();
    fake
      .on("load_themes", () => file)
      .on("save_themes", (args) => {
        file = args.themes as Theme[];
        return null;
      })
      .on("load_active_theme", () => "mine")
      .on("save_active_theme", () => null);
    store = createThemesStore();
    await store.loadThemes();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("lists every theme in store order, or those whose name or description hold the text", () => {
    const panel = useThemePanel(store, dialog);
    expect(panel.visibleThemes.value.map((t) => t.id)).toEqual(store.themes.value.map((t) => t.id));
    panel.query.value = "NIGHT";
    expect(panel.visibleThemes.value.map((t) => t.name)).toEqual(["Midnight Blue", "Mine"]);
    panel.query.value = "zzz";
    expect(panel.visibleThemes.value).toEqual([]);
  });

  it("starts a new theme from the active one, or from Light when none is active", () => {
    const panel = useThemePanel(store, dialog);
    panel.startNew();
    const draft = panel.draft.value!;
    expect(draft.isNew).toBe(true);
    expect(draft.theme).toMatchObject({
      name: "New Theme",
      description: "Custom theme based on Mine",
      isBuiltIn: false,
      colors: file[0].colors,
    });
    expect(draft.theme.id).not.toBe("mine");
    panel.editColour("bgPrimary", "#123456");
    expect(store.themes.value.find((t) => t.id === "mine")!.colors.bgPrimary).toBe("#101010");

    const empty = useThemePanel(createThemesStore(), dialog);
    empty.startNew();
    expect(empty.draft.value!.theme.description).toBe("Custom theme based on Light");
    expect(empty.draft.value!.theme.colors.bgPrimary).toBe("#ffffff");
  });

  it("edits a copy and saves it without applying it, even for the active theme", async () => {
    const panel = useThemePanel(store, dialog);
    const mine = store.themes.value.find((t) => t.id === "mine")!;
    panel.startEdit(mine);
    expect(panel.draft.value!.isNew).toBe(false);
    expect(panel.draft.value!.theme.createdAt).toBe("2025-01-01T00:00:00.000Z");
    panel.editDraft("name", "Mine 2");
    panel.editColour("accentPrimary", "var(--info)");
    expect(mine.name).toBe("Mine");

    await panel.save();
    expect(panel.draft.value).toBeNull();
    expect(file).toHaveLength(1);
    expect(file[0]).toMatchObject({ id: "mine", name: "Mine 2" });
    expect(file[0].colors.accentPrimary).toBe("var(--info)");
    expect(file[0].colors.shadowMd).toBe("rgba(1, 2, 3, 0.5)");
    expect(document.documentElement.style.getPropertyValue("--accent-primary")).toBe("");
    expect(fake.callsOf("save_active_theme")).toEqual([]);
  });

  it("keeps the working copy open and alerts when saving fails", async () => {
    fake.on("save_themes", () => {
      throw "Failed to write themes file: Permission denied (os error 13)";
    });
    const panel = useThemePanel(store, dialog);
    panel.startNew();
    await panel.save();
    expect(panel.draft.value?.theme.name).toBe("New Theme");
    expect(dialog.showAlert).toHaveBeenCalledWith(
      "Failed to save theme: Failed to write themes file: Permission denied (os error 13)",
    );
    expect(console.error).toHaveBeenCalledWith("Failed to save theme:", expect.anything());
  });

  it("asks before deleting and reports a refused delete or duplicate", async () => {
    const panel = useThemePanel(store, dialog);
    const mine = store.themes.value.find((t) => t.id === "mine")!;
    dialog.showConfirm.mockResolvedValueOnce(false);
    await panel.remove(mine);
    expect(dialog.showConfirm).toHaveBeenCalledWith(
      'Are you sure you want to delete the theme "Mine"?',
    );
    expect(file).toHaveLength(1);

    panel.startEdit(mine);
    await panel.remove(mine);
    expect(file).toEqual([]);
    expect(store.activeThemeId.value).toBe("theme-light");
    expect(panel.draft.value?.theme.id).toBe("mine"); // the open copy stays and can be saved again

    await panel.remove(store.themes.value[0]);
    expect(dialog.showAlert).toHaveBeenLastCalledWith(
      "Failed to delete theme: Cannot delete built-in theme",
    );
    await panel.duplicate("gone");
    expect(dialog.showAlert).toHaveBeenLastCalledWith("Failed to duplicate theme: Theme not found");
  });
});
