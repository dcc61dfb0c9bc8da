import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { CONSOLE_LOG_LIMIT, useConsoleLog } from "@/stores/consoleLog";
import { usePreferences } from "@/stores/preferences";
import { installFakeBridge, removeFakeBridge } from "@/testing/fakeBridge";
import { nativeDefaults } from "@/testing/preferencesFile";
import ConsolePanel from "./ConsolePanel.vue";

describe("ConsolePanel", () => {
  let wrapper: VueWrapper;
  const log = useConsoleLog();

  beforeAll(() =>
    installFakeBridge()
      .on("load_preferences", nativeDefaults)
      .on("save_preferences", () => null),
  );
  afterAll(removeFakeBridge);
  beforeEach(() => {
    log.clearLogs();
    wrapper = mount(ConsolePanel, { attachTo: document.body });
  });
  afterEach(() => wrapper.unmount());

  const header = () => wrapper.find(".console-header");
  const title = () => wrapper.find(".console-title").text();
  const isExpanded = () => wrapper.find(".console-panel").classes("expanded");
  const button = (label: string) => wrapper.find(`button[aria-label="${label}"]`);

  it("opens and closes from anywhere on its bar, showing the count and the empty text", async () => {
    expect(title()).toBe("Console (0)");
    expect(isExpanded()).toBe(false);
    expect(wrapper.find(".console-list").exists()).toBe(false);
    expect(wrapper.find(".lucide-chevron-up").exists()).toBe(true);

    await header().trigger("click");
    expect(isExpanded()).toBe(true);
    expect(wrapper.find(".console-empty").text()).toBe(
      "No logs yet. Execute a widget to see output here.",
    );
    expect(wrapper.find(".lucide-chevron-down").exists()).toBe(true);

    await wrapper.find(".toggle-button").trigger("click");
    expect(isExpanded()).toBe(false);
    await wrapper.find(".console-title").trigger("click");
    expect(isExpanded()).toBe(true);
  });

  it("shows one line per entry with its time, the widget in brackets when there is one, and the message", async () => {
    log.addStdoutLog("hello\n", "Build");
    log.addStderrLog("warn", "Build");
    log.addErrorLog("Execution failed: x", "");
    log.addInfoLog("Auto-started 2 monitoring widget(s)", "System");
    log.addLog("info", "no widget");
    await header().trigger("click");
    const lines = wrapper.findAll(".log-entry");
    expect(lines.map((l) => l.classes().join(" "))).toEqual([
      "log-entry log-stdout",
      "log-entry log-stderr",
      "log-entry log-error",
      "log-entry log-info",
      "log-entry log-info",
    ]);
    expect(
      lines.map((l) => l.find(".log-widget").exists() && l.find(".log-widget").text()),
    ).toEqual(["[Build]", "[Build]", false, "[System]", false]);
    expect(lines[0].find(".log-time").text()).toBe(
      log.logs.value[0].timestamp.toLocaleTimeString(),
    );
    expect(lines[3].find(".log-message").text()).toBe("Auto-started 2 monitoring widget(s)");
    expect(title()).toBe("Console (5)");
  });

  it("clears and closes from its buttons without opening or closing the panel", async () => {
    log.addInfoLog("one");
    await header().trigger("click");
    await button("Clear console").trigger("click");
    expect(isExpanded()).toBe(true);
    expect(wrapper.find(".console-empty").exists()).toBe(true);
    expect(title()).toBe("Console (0)");

    const { preferences, updatePreference } = usePreferences();
    await updatePreference("showConsole", true);
    await button("Close console").trigger("click");
    await flushPromises();
    expect(preferences.value.showConsole).toBe(false);
    expect(isExpanded()).toBe(true);
  });

  it("scrolls to each new entry while open, also once the log is full", async () => {
    await header().trigger("click");
    const list = wrapper.find(".console-list").element as HTMLElement;
    let height = 0;
    Object.defineProperty(list, "scrollHeight", { get: () => height });
    for (let i = 0; i < CONSOLE_LOG_LIMIT; i++) log.addInfoLog(`line ${i}`);
    height = 16000;
    await flushPromises();
    expect(list.scrollTop).toBe(16000);

    list.scrollTop = 0;
    height = 16016;
    log.addInfoLog("the newest");
    await flushPromises();
    expect(title()).toBe("Console (1000)");
    expect(wrapper.find(".log-entry .log-message").text()).toBe("line 1");
    expect(list.scrollTop).toBe(16016);
  });
});
