import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type {
  BrowserAction,
  CommandAction,
  FileAction,
  MonitorAction,
  WidgetAction,
} from "@/types";
import ActionTab from "./ActionTab.vue";
import ActionTypeSelector from "./ActionTypeSelector.vue";
import SecurityWarnings from "./SecurityWarnings.vue";

const command: CommandAction = {
  type: "command",
  shell: "bash",
  command: "ls",
  openInTerminal: true,
  autoClose: true,
  validation: { mode: "none" },
};

function tab(action: WidgetAction, extra: Record<string, unknown> = {}) {
  return mount(ActionTab, {
    props: {
      action,
      securityWarnings: [],
      installedBrowsers: [],
      browsersLoading: false,
      ...extra,
    },
    attachTo: document.body,
  });
}
const actions = (wrapper: ReturnType<typeof tab>) =>
  (wrapper.emitted("update:action") ?? []).map(([a]) => a as WidgetAction);
const fieldLabelled = (wrapper: ReturnType<typeof tab>, label: string) => {
  const found = wrapper.findAll("label").find((l) => l.text() === label);
  if (!found) throw new Error(`no field "${label}"`);
  return wrapper.find(`#${CSS.escape(found.attributes("for")!)}`);
};

describe("action type selector", () => {
  it("marks the current card, describes the card under the pointer and reports every choice", async () => {
    const wrapper = mount(ActionTypeSelector, { props: { modelValue: "monitor" } });
    const cards = wrapper.findAll(".type-card");
    expect(cards.map((c) => c.find(".type-label").text())).toEqual([
      "None",
      "Command",
      "HTTP Monitoring",
      "File/Directory/Program",
      "Open Browser",
    ]);
    expect(cards.map((c) => c.classes("selected"))).toEqual([false, false, true, false, false]);
    expect(wrapper.find(".type-long-description").text()).toMatch(/^Periodically check the status/);
    await cards[3].trigger("mouseenter");
    expect(wrapper.find(".type-long-description").text()).toMatch(/^Open a file with its default/);
    await cards[3].trigger("mouseleave");
    expect(wrapper.find(".type-long-description").text()).toMatch(/^Periodically/);
    await cards[2].trigger("click");
    await cards[0].trigger("click");
    expect(wrapper.emitted("update:modelValue")).toEqual([["monitor"], ["none"]]);
    await wrapper.setProps({ isExpanded: false });
    expect(wrapper.find(".type-card").exists()).toBe(false);
  });
});

describe("command form", () => {
  it("reports a new command text, then asks for the risk check", async () => {
    const wrapper = tab(command);
    await wrapper.find("textarea").setValue("rm -rf /tmp/x");
    expect(actions(wrapper)).toEqual([{ ...command, command: "rm -rf /tmp/x" }]);
    const order = Object.keys(wrapper.emitted());
    expect(order.indexOf("update:action")).toBeLessThan(order.indexOf("validate-security"));
    expect(wrapper.emitted("validate-security")).toHaveLength(1);
    expect(command.command).toBe("ls");
  });

  it("drops auto close when the terminal goes back to Integrated", async () => {
    const wrapper = tab(command);
    expect(wrapper.text()).toContain("Auto close on completion");
    const integrated = wrapper.findAll(".segment").find((b) => b.text() === "Integrated")!;
    await integrated.trigger("click");
    const [changed] = actions(wrapper);
    expect(changed).toEqual({
      type: "command",
      shell: "bash",
      command: "ls",
      openInTerminal: false,
      validation: { mode: "none" },
    });
    await wrapper.setProps({ action: changed });
    expect(wrapper.text()).not.toContain("Auto close on completion");
  });

  it("offers the three shells with their labels", () => {
    const wrapper = tab(command);
    const options = fieldLabelled(wrapper, "Shell Type").findAll("option");
    expect(options.map((o) => [o.attributes("value"), o.text()])).toEqual([
      ["cmd", "CMD (Windows)"],
      ["powershell", "PowerShell"],
      ["bash", "Bash (Linux/Mac)"],
    ]);
  });

  it("turns monitoring on at 30 s, stores a typed interval as a number, and off removes it", async () => {
    const wrapper = tab(command);
    const box = wrapper
      .findAll("input[type=checkbox]")
      .find((c) => c.element.closest("label")?.textContent?.includes("Enable monitoring"))!;
    await box.setValue(true);
    expect(actions(wrapper).at(-1)).toMatchObject({ interval: 30 });
    await wrapper.setProps({ action: { ...command, interval: 30 } });
    await fieldLabelled(wrapper, "Interval (s)").setValue("");
    expect(actions(wrapper).at(-1)).toMatchObject({ interval: 0 });
    await wrapper.setProps({ action: { ...command, interval: 0 } });
    expect(wrapper.findAll("label").some((l) => l.text() === "Interval (s)")).toBe(false);
    await wrapper.setProps({ action: { ...command, interval: 45 } });
    await box.setValue(false);
    expect("interval" in actions(wrapper).at(-1)!).toBe(false);
  });

  it("edits the exit-code rule and its colours; the monitor form offers no exit-code rule", async () => {
    const wrapper = tab({ ...command, validation: { mode: "exitCode", okColor: "#00ff00" } });
    expect((fieldLabelled(wrapper, "Expected Exit Code").element as HTMLInputElement).value).toBe(
      "0",
    );
    await fieldLabelled(wrapper, "Expected Exit Code").setValue("2");
    await fieldLabelled(wrapper, "KO Color (Failure)").setValue("var(--warning)");
    const [exit, ko] = actions(wrapper) as CommandAction[];
    expect(exit.validation).toEqual({ mode: "exitCode", okColor: "#00ff00", expectedExitCode: 2 });
    expect(ko.validation).toEqual({
      mode: "exitCode",
      okColor: "#00ff00",
      koColor: "var(--warning)",
    });

    const monitor: MonitorAction = { type: "monitor", url: "", method: "GET" };
    const modes = tab(monitor)
      .findAll("option")
      .map((o) => o.text());
    expect(modes).toContain("JSON Path Validation");
    expect(modes).not.toContain("Exit Code Validation");
  });
});

describe("monitor form", () => {
  it("shows an unoffered method as no choice and reports the URL without adding a scheme", async () => {
    const wrapper = tab({ type: "monitor", url: "", method: "DELETE", interval: 30 });
    const method = fieldLabelled(wrapper, "URL").element as HTMLSelectElement;
    expect(method.selectedIndex).toBe(-1);
    await wrapper.find("input[type=url]").setValue("localhost:8080/health");
    expect(actions(wrapper)).toEqual([
      { type: "monitor", url: "localhost:8080/health", method: "DELETE", interval: 30 },
    ]);
  });
});

describe("file form", () => {
  const file: FileAction = { type: "file", path: "/opt/run.sh", args: ["-v", "x"] };

  it("shows the arguments joined and stores them split; its browse goes up as browse-file", async () => {
    const wrapper = tab(file);
    const args = fieldLabelled(wrapper, "Arguments (optional)");
    expect((args.element as HTMLInputElement).value).toBe("-v x");
    await args.setValue(" -v ");
    await args.setValue("  ");
    expect(actions(wrapper).map((a) => (a as FileAction).args)).toEqual([["", "-v", ""], []]);
    expect(fieldLabelled(wrapper, "File or Program Path").attributes("placeholder")).toBe(
      "C:\\Program Files\\app.exe",
    );
    await wrapper
      .findAll("button")
      .find((b) => b.text() === "Browse...")!
      .trigger("click");
    expect(wrapper.emitted("browse-file")).toHaveLength(1);
  });
});

describe("file field preview", () => {
  let fake: FakeBridge;
  beforeEach(() => (fake = installFakeBridge()));
  afterEach(() => removeFakeBridge());

  it("offers the preview only for scripts and shows the start of the file while pointed at", async () => {
    fake.on("read_file_preview", () => "x".repeat(1000));
    const wrapper = tab({ type: "file", path: "/opt/run.SH" });
    const anchor = wrapper.find(".preview-anchor");
    expect(anchor.find("button").attributes("title")).toBe("Preview file content");
    await anchor.trigger("mouseenter");
    await flushPromises();
    expect(wrapper.find(".preview-box").text()).toBe(`${"x".repeat(1000)}\n...`);
    await anchor.trigger("mouseleave");
    expect(wrapper.find(".preview-box").exists()).toBe(false);

    await wrapper.setProps({ action: { type: "file", path: "/opt/run.sh.txt" } });
    expect(wrapper.find(".preview-anchor").exists()).toBe(false);
  });
});

describe("browser form", () => {
  const browser: BrowserAction = {
    type: "browser",
    url: "",
    browser: "default",
    privateMode: false,
  };
  const installed = [{ name: "Firefox", path: "/usr/bin/firefox", icon: "Firefox" as const }];

  it("asks for the browser list when shown and on focus, and lists the installed browsers after the two fixed ones", async () => {
    const wrapper = tab(browser, { installedBrowsers: installed, browsersLoading: true });
    expect(wrapper.emitted("load-browsers")).toHaveLength(1);
    expect(wrapper.find(".spinner").exists()).toBe(true);
    const list = wrapper.find("select");
    await list.trigger("focusin");
    expect(wrapper.emitted("load-browsers")).toHaveLength(2);
    expect(list.findAll("option").map((o) => [o.text(), o.attributes("value")])).toEqual([
      ["System Default", "default"],
      ["Custom Path...", "custom"],
      ["Firefox", "/usr/bin/firefox"],
    ]);
    await list.setValue("custom");
    expect(actions(wrapper)).toEqual([{ ...browser, browser: "custom" }]);
  });

  it("shows the executable path while Custom is chosen, and a stored path not listed as no choice", async () => {
    const wrapper = tab({ ...browser, browser: "custom", customPath: "" });
    await wrapper
      .findAll("button")
      .find((b) => b.text() === "Browse...")!
      .trigger("click");
    expect(wrapper.emitted("browse-browser")).toHaveLength(1);
    await fieldLabelled(wrapper, "Browser Executable Path").setValue("/opt/b");
    expect(actions(wrapper).at(-1)).toMatchObject({ browser: "custom", customPath: "/opt/b" });

    await wrapper.setProps({ action: { ...browser, browser: "/opt/other/browser" } });
    expect((wrapper.find("select").element as HTMLSelectElement).selectedIndex).toBe(-1);
    expect(wrapper.findAll("label").some((l) => l.text() === "Browser Executable Path")).toBe(
      false,
    );
  });
});

describe("security warnings", () => {
  it("shows one box per warning with its severity's class and icon", () => {
    const wrapper = mount(SecurityWarnings, {
      props: {
        warnings: [
          { warning: "Recursive delete", severity: "high" },
          { warning: "Downloads a script", severity: "medium" },
        ],
      },
    });
    const boxes = wrapper.findAll(".security-warning");
    expect(boxes.map((b) => [b.classes(), b.text()])).toEqual([
      [["security-warning", "severity-high"], "Recursive delete"],
      [["security-warning", "severity-medium"], "Downloads a script"],
    ]);
    expect(boxes[0].find("svg").classes()).toContain("lucide-circle-alert");
    expect(boxes[1].find("svg").classes()).toContain("lucide-triangle-alert");
    expect(mount(SecurityWarnings, { props: { warnings: [] } }).html()).not.toContain(
      "security-warning",
    );
  });
});
