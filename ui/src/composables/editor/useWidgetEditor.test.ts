import { flushPromises } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick, reactive } from "vue";
import { createBrowsers } from "@/composables/shared/useBrowsers";
import type { NotificationInput } from "@/composables/frame/useNotifications";
import type { PageTemplate } from "@/stores/factories";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { CommandAction, InstalledBrowser, Widget, WidgetAction } from "@/types";
import { useWidgetEditor, type WidgetEditorInputs } from "./useWidgetEditor";

function widget(id: string, action: WidgetAction, name = "W"): Widget {
  return {
    id,
    name,
    appearance: { color: "#000000", backgroundColor: "#ffffff", borderWidth: 1, borderRadius: 4 },
    action,
    position: { x: 10, y: 20 },
    quickAccess: true,
  };
}

function template(id: string, action: WidgetAction): PageTemplate {
  return {
    id,
    slug: `${id}-slug`,
    name: `${id} name`,
    description: "d",
    appearance: { color: "#111111", backgroundColor: "#eeeeee" },
    action,
    category: "custom",
    tags: [],
    createdAt: new Date("2025-01-01T00:00:00.000Z"),
    updatedAt: new Date("2025-01-01T00:00:00.000Z"),
  };
}

const monitorAction = (url: string): WidgetAction => ({
  type: "monitor",
  url,
  method: "POST",
  interval: 90,
  validation: { mode: "jsonPath", jsonPath: "ok", expectedValue: "true" },
});

function harness() {
  const inputs = reactive<WidgetEditorInputs>({
    isOpen: false,
    widget: null,
    template: null,
    editMode: "widget",
  });
  const out = { saved: [] as Widget[], templates: [] as PageTemplate[], events: [] as string[] };
  const answers: (string | null)[] = [];
  const prompts: [string, string | undefined][] = [];
  const notices: NotificationInput[] = [];
  const source = createBrowsers();
  const services = {
    dialog: {
      showPrompt: vi.fn(async (message: string, defaultValue?: string) => {
        prompts.push([message, defaultValue]);
        return answers.shift() ?? null;
      }),
    },
    templates: { saveTemplate: vi.fn<(template: PageTemplate) => Promise<void>>(async () => {}) },
    browsers: source,
    notify: (n: NotificationInput) => void notices.push(n),
    showHelpTooltip: vi.fn(),
    closeHelpTooltip: vi.fn(),
  };
  const editor = useWidgetEditor(
    inputs,
    {
      save: (w) => void (out.saved.push(w), out.events.push("save")),
      saveTemplate: (t) => void (out.templates.push(t), out.events.push("saveTemplate")),
      close: () => void out.events.push("close"),
    },
    services,
  );
  /** Opens as the dashboard does, and closes as it does afterwards. */
  async function open(changes: Partial<WidgetEditorInputs>) {
    Object.assign(inputs, changes, { isOpen: true });
    await nextTick();
  }
  async function close() {
    Object.assign(inputs, { isOpen: false, widget: null, template: null, editMode: "widget" });
    await nextTick();
  }
  return { inputs, out, answers, prompts, notices, source, services, editor, open, close };
}

describe("widget editor", () => {
  let fake: FakeBridge;
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    fake = installFakeBridge();
  });
  afterEach(() => {
    removeFakeBridge();
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it("starts a new widget with the defaults, the cards expanded", async () => {
    const { editor, open } = harness();
    await open({});
    expect(editor.edited.value).toEqual({
      id: expect.stringMatching(/^[0-9a-f-]{36}$/),
      name: "",
      appearance: {
        color: "var(--text-primary)",
        backgroundColor: "var(--bg-primary)",
        borderColor: "var(--border-color)",
        borderWidth: 1,
        borderRadius: 8,
        icon: "",
        fontSize: 14,
        width: 120,
        height: 36,
      },
      action: { type: "none" },
      position: { x: 50, y: 50 },
      quickAccess: false,
    });
    expect(editor.isExpanded.value).toBe(true);
    expect([editor.title.value, editor.saveLabel.value]).toEqual(["New Widget", "Create"]);
  });

  it.each([
    [
      "command",
      {
        type: "command",
        shell: "bash",
        command: "",
        openInTerminal: false,
        timeout: 60,
        validation: { mode: "none" },
      },
    ],
    [
      "monitor",
      { type: "monitor", url: "", method: "GET", interval: 30, validation: { mode: "none" } },
    ],
    ["file", { type: "file", path: "", args: [] }],
    ["browser", { type: "browser", url: "", browser: "default", privateMode: false }],
    ["none", { type: "none" }],
  ] as const)("choosing %s starts from its starting value", async (type, action) => {
    const { editor, open } = harness();
    await open({});
    editor.chooseType(type);
    expect(editor.action.value).toEqual(action);
    expect(editor.isExpanded.value).toBe(type === "none");
  });

  it("edits a copy of a widget, adds the rule none, and reloads only for another id", async () => {
    const { editor, open, inputs, out } = harness();
    const stored = widget("w1", {
      type: "command",
      shell: "cmd",
      command: "dir",
      validation: null,
    });
    await open({ widget: stored });
    expect([editor.title.value, editor.saveLabel.value]).toEqual(["Edit Widget", "Save"]);
    expect(editor.isExpanded.value).toBe(false);
    expect((editor.action.value as CommandAction).validation).toEqual({ mode: "none" });
    editor.edited.value.name = "Changed";
    expect(stored.name).toBe("W");

    inputs.widget = { ...stored, name: "Same id" };
    await nextTick();
    expect(editor.edited.value.name).toBe("Changed");
    inputs.widget = widget("w2", { type: "none" }, "Other");
    await nextTick();
    expect(editor.edited.value.name).toBe("Other");

    inputs.widget = stored;
    await nextTick();
    editor.save();
    expect(out.events).toEqual(["save", "close"]);
    expect(out.saved[0].action).toEqual({
      type: "command",
      shell: "cmd",
      command: "dir",
      validation: { mode: "none" },
    });
    expect(out.saved[0].appearance).toMatchObject({
      width: 120,
      height: 120,
      fontSize: 14,
      borderRadius: 4,
    });
  });

  it("drops the action's edits when its own card is chosen again", async () => {
    const { editor, open } = harness();
    await open({ widget: widget("w", { type: "file", path: "/a", args: ["x"] }) });
    editor.setAction({ type: "file", path: "/b", args: [] });
    editor.chooseType("file");
    expect(editor.action.value).toEqual({ type: "file", path: "/a", args: ["x"] });
  });

  it("keeps a template's starting value after it closes, but not a widget's", async () => {
    const h = harness();
    await h.open({
      editMode: "template",
      template: template("t", monitorAction("https://t.test")),
    });
    await h.close();
    await h.open({ widget: widget("c", { type: "command", shell: "bash", command: "x" }) });
    h.editor.chooseType("monitor");
    expect(h.editor.action.value).toMatchObject({ url: "https://t.test", method: "POST" });
    await h.close();

    await h.open({ widget: widget("m", monitorAction("https://w.test")) });
    await h.close();
    await h.open({ widget: widget("c", { type: "command", shell: "bash", command: "x" }) });
    h.editor.chooseType("monitor");
    expect(h.editor.action.value).toMatchObject({ url: "", method: "GET", interval: 30 });
    await h.close();

    await h.open({
      widget: widget("b", { type: "browser", url: "https://b.test", browser: "/usr/bin/firefox" }),
    });
    await h.close();
    await h.open({});
    h.editor.chooseType("browser");
    expect(h.editor.action.value).toMatchObject({ url: "", browser: "default" });
  });

  it("saves a template with the widget text as name and the slug text, without quick access", async () => {
    const h = harness();
    const source = template("t", { type: "monitor", url: "h.test", method: "GET" });
    await h.open({ editMode: "template", template: source });
    expect(h.editor.title.value).toBe("Edit Template");
    expect(h.editor.slug.value).toBe("t-slug");
    expect(h.editor.edited.value.position).toEqual({ x: 0, y: 0 });
    h.editor.edited.value.name = "Renamed";
    h.editor.edited.value.quickAccess = true;
    h.editor.slug.value = "Not A Slug!";
    h.editor.save();
    expect(h.out.events).toEqual(["saveTemplate", "close"]);
    const [saved] = h.out.templates;
    expect(saved).toMatchObject({
      id: "t",
      name: "Renamed",
      slug: "Not A Slug!",
      description: "d",
      action: {
        type: "monitor",
        url: "http://h.test",
        method: "GET",
        validation: { mode: "none" },
      },
    });
    expect("quickAccess" in saved).toBe(false);
    expect(saved.updatedAt).not.toEqual(source.updatedAt);
  });

  it("checks the command text, ignoring blanks, failures and answers to older texts", async () => {
    const { editor, open } = harness();
    await open({ widget: widget("w", { type: "command", shell: "bash", command: "   " }) });
    await editor.validateSecurity();
    expect(fake.callsOf("validate_command_security")).toEqual([]);
    expect(editor.warnings.value).toEqual([]);

    const answers: ((w: unknown) => void)[] = [];
    fake.on("validate_command_security", () => new Promise((resolve) => answers.push(resolve)));
    editor.setAction({ type: "command", shell: "bash", command: "rm -rf /" });
    const first = editor.validateSecurity();
    editor.setAction({ type: "command", shell: "bash", command: "rm -rf / --no-preserve-root" });
    const second = editor.validateSecurity();
    await flushPromises();
    answers[1]([{ warning: "newer", severity: "high" }]);
    answers[0]([{ warning: "older", severity: "medium" }]);
    await Promise.all([first, second]);
    expect(fake.callsOf("validate_command_security")).toEqual([
      { command: "rm -rf /" },
      { command: "rm -rf / --no-preserve-root" },
    ]);
    expect(editor.warnings.value).toEqual([{ warning: "newer", severity: "high" }]);

    fake.on("validate_command_security", () => {
      throw "Command validate_command_security failed";
    });
    await editor.validateSecurity();
    expect(editor.warnings.value).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("Failed to validate command:", expect.anything());
  });

  it("follows the page's browser list, also when a load under way elsewhere fills it", async () => {
    let answer!: (list: InstalledBrowser[]) => void;
    fake.on("get_installed_browsers", () => new Promise((r) => (answer = r)));
    const { editor, source } = harness();
    const elsewhere = source.loadBrowsers();
    await vi.waitFor(() => expect(answer).toBeDefined());
    // The page's list is loading: the editor's call returns at once and shows the spinner.
    await editor.loadBrowsers();
    expect(editor.browsersLoading.value).toBe(true);
    answer([{ name: "Firefox", path: "/usr/bin/firefox", icon: "Firefox" }]);
    await elsewhere;
    expect(editor.browsers.value.map((b) => b.name)).toEqual(["Firefox"]);
    expect(editor.browsersLoading.value).toBe(false);
    // Once it holds browsers the editor never asks again.
    await editor.loadBrowsers();
    expect(fake.callsOf("get_installed_browsers")).toHaveLength(1);
  });

  it("puts a browsed path into the file action and its starting value; a cancel changes nothing", async () => {
    const { editor, open } = harness();
    await open({});
    editor.chooseType("file");
    editor.setAction({ type: "file", path: "", args: ["-v"] });
    fake.on("select_file", () => "/home/u/run.sh");
    await editor.browseFile();
    expect(editor.action.value).toEqual({ type: "file", path: "/home/u/run.sh", args: ["-v"] });
    editor.chooseType("file");
    expect(editor.action.value).toEqual({ type: "file", path: "/home/u/run.sh", args: [] });

    fake.on("select_file", () => {
      throw "No file selected";
    });
    await editor.browseFile();
    expect(editor.action.value).toMatchObject({ path: "/home/u/run.sh" });
    expect(console.error).toHaveBeenCalledWith("Failed to select file:", "No file selected");

    editor.chooseType("browser");
    editor.setAction({ type: "browser", url: "x", browser: "custom", privateMode: true });
    fake.on("select_file", () => "/opt/b/browser");
    await editor.browseBrowser();
    expect(editor.action.value).toEqual({
      type: "browser",
      url: "x",
      browser: "custom",
      privateMode: true,
      customPath: "/opt/b/browser",
    });
  });

  it.each([
    ["My Widget!", "my-widget"],
    ["  Été 2024 -- Build  ", "t-2024-build"],
    ["API_v2.Status", "api-v2-status"],
    ["---", ""],
  ])("Save as Template offers the slug of %j as %j", async (name, slug) => {
    const h = harness();
    await h.open({ widget: widget("w", { type: "none" }, name) });
    h.answers.push(name, null);
    await h.editor.saveAsTemplate();
    expect(h.prompts).toEqual([
      ["Enter a name for this template:", name],
      ["Enter a slug for this template:", slug],
    ]);
    expect(h.services.templates.saveTemplate).not.toHaveBeenCalled();
  });

  it("saves the widget as a template through three prompts and stays open", async () => {
    const h = harness();
    await h.open({ widget: widget("w", { type: "monitor", url: "h.test", method: "GET" }, "") });
    h.editor.edited.value.appearance.width = 0;
    h.answers.push("Health", "my slug", null);
    await h.editor.saveAsTemplate();
    expect(h.prompts.map(([m, d]) => [m, d])).toEqual([
      ["Enter a name for this template:", "My Template"],
      ["Enter a slug for this template:", "health"],
      ["Enter a description (optional):", undefined],
    ]);
    const saved = h.services.templates.saveTemplate.mock.calls[0][0];
    expect(saved).toMatchObject({
      name: "Health",
      slug: "my slug",
      description: undefined,
      category: "custom",
      tags: [],
      action: { url: "h.test" }, // no fill-ins here
      appearance: { width: 0 },
    });
    expect(saved.id).not.toBe("w");
    expect(h.notices).toEqual([
      {
        type: "success",
        title: "Template Saved",
        message: '"Health" has been saved as a template',
        duration: 3000,
      },
    ]);
    expect(h.out.events).toEqual([]);

    h.services.templates.saveTemplate.mockRejectedValueOnce(
      new Error("Failed to write template file: x"),
    );
    h.answers.push("Again", "again", "A description");
    await h.editor.saveAsTemplate();
    expect(h.services.templates.saveTemplate.mock.calls[1][0].description).toBe("A description");
    expect(h.notices[1]).toEqual({
      type: "error",
      title: "Save Failed",
      message: "Failed to write template file: x",
      duration: 4000,
    });

    h.answers.push("");
    await h.editor.saveAsTemplate();
    expect(h.services.templates.saveTemplate).toHaveBeenCalledTimes(2);
  });

  it("shows the Quick Access tip 1200 ms after the action leaves none, and closes it on none", async () => {
    vi.useFakeTimers();
    const h = harness();
    await h.open({});
    h.editor.chooseType("command");
    await nextTick();
    vi.advanceTimersByTime(1199);
    expect(h.services.showHelpTooltip).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(h.services.showHelpTooltip).toHaveBeenCalledWith(
      expect.objectContaining({
        id: "quick-access-toggle",
        targetSelector: ".quick-access-toggle",
      }),
    );
    h.editor.chooseType("none");
    await nextTick();
    expect(h.services.closeHelpTooltip).toHaveBeenCalledTimes(1);
    await h.close();
    expect(h.services.closeHelpTooltip).toHaveBeenCalledTimes(2);
  });
});
