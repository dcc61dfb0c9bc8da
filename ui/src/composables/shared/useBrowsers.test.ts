import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import type { InstalledBrowser } from "@/types/results";
import { createBrowsers } from "./useBrowsers";

const firefox: InstalledBrowser = { name: "Firefox", path: "/usr/bin/firefox", icon: "Firefox" };

describe("useBrowsers", () => {
  let fake: FakeBridge;
  let answer: InstalledBrowser[] | string;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    answer = [firefox];
    fake = installFakeBridge();
    fake.on("get_installed_browsers", () => {
      if (typeof answer === "string") throw answer;
      return answer;
    });
  });
  afterEach(() => {
    removeFakeBridge();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const loads = () => fake.callsOf("get_installed_browsers").length;

  it("reads the list once per 15 minutes unless forced or refreshed", async () => {
    const b = createBrowsers();
    await b.loadBrowsers();
    await b.loadBrowsers();
    expect(loads()).toBe(1);
    expect(b.browsers.value).toEqual([firefox]);
    vi.advanceTimersByTime(899_999);
    await b.loadBrowsers();
    expect(loads()).toBe(1);
    vi.advanceTimersByTime(1);
    await b.loadBrowsers();
    expect(loads()).toBe(2);
    await b.loadBrowsers(true);
    await b.refreshBrowsers();
    expect(loads()).toBe(4);
  });

  it("loads again after a load that found no browser", async () => {
    answer = [];
    const b = createBrowsers();
    await b.loadBrowsers();
    await b.loadBrowsers();
    expect(loads()).toBe(2);
  });

  it("runs one load at a time; a caller during a load returns without waiting", async () => {
    let release!: () => void;
    fake.on("get_installed_browsers", () => new Promise((r) => (release = () => r([firefox]))));
    const b = createBrowsers();
    const first = b.loadBrowsers();
    await vi.waitFor(() => expect(b.isLoading.value).toBe(true));
    await b.loadBrowsers(true);
    expect(b.browsers.value).toEqual([]);
    release();
    await first;
    expect(loads()).toBe(1);
    expect(b.isLoading.value).toBe(false);
    expect(b.browsers.value).toEqual([firefox]);
  });

  it("a failed load empties the list, keeps the error and does not fail the caller", async () => {
    const b = createBrowsers();
    await b.loadBrowsers();
    answer = "Failed to read desktop entries: boom";
    await b.refreshBrowsers();
    expect(b.browsers.value).toEqual([]);
    expect(b.error.value).toBe("Failed to load browsers: Failed to read desktop entries: boom");
    expect(b.isLoading.value).toBe(false);
    answer = [firefox];
    await b.loadBrowsers();
    expect(b.error.value).toBeNull();
    expect(b.browsers.value).toEqual([firefox]);
  });

  it("openUrl passes a refusal on and keeps its text", async () => {
    fake.on("open_url_in_browser", () => {
      throw "Failed to start browser: program not found";
    });
    const b = createBrowsers();
    await expect(b.openUrl("https://x", "/bin/nope", true)).rejects.toBe(
      "Failed to start browser: program not found",
    );
    expect(b.error.value).toBe("Failed to open URL: Failed to start browser: program not found");
    expect(fake.callsOf("open_url_in_browser")).toEqual([
      { url: "https://x", browserPath: "/bin/nope", privateMode: true },
    ]);
  });
});
