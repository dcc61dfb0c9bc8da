import { describe, expect, it } from "vitest";
import type { Widget, WidgetAction, WidgetAppearance } from "@/types";
import { actionFilledIn, appearanceFilledIn, widgetFilledIn, withWebScheme } from "./saveFillIns";

describe("fill-ins on save", () => {
  it.each([
    ["localhost:8080/health", "http://localhost:8080/health"],
    ["example.test/h", "http://example.test/h"],
    ["HTTPS://x", "HTTPS://x"],
    ["Http://x", "Http://x"],
    ["ftp://h/x", "ftp://h/x"], // kept as typed: the native side refuses it itself
    ["git+ssh://h/r", "git+ssh://h/r"],
    ["1http://x", "http://1http://x"], // a scheme starts with a letter
    ["mailto:a@b.test", "http://mailto:a@b.test"], // no "://": no scheme in this sense
    ["", ""],
  ])("the URL %j is saved as %j", (url, saved) => {
    expect(withWebScheme(url)).toBe(saved);
    for (const action of [
      { type: "monitor", url, method: "GET" },
      { type: "browser", url, browser: "default" },
    ] as WidgetAction[]) {
      expect(actionFilledIn(action)).toEqual({ ...action, url: saved });
    }
  });

  it("leaves the other action types alone", () => {
    const command: WidgetAction = { type: "command", shell: "bash", command: "curl example.test" };
    const file: WidgetAction = { type: "file", path: "example.test/x" };
    expect(actionFilledIn(command)).toEqual(command);
    expect(actionFilledIn(file)).toEqual(file);
  });

  it.each([
    [
      "a chosen program",
      { browser: "custom", customPath: "/opt/b/browser", privateMode: true },
      { type: "browser", url: "http://x.test", browser: "/opt/b/browser", privateMode: true },
    ],
    [
      "a program without private mode",
      { browser: "custom", customPath: "/opt/b/browser" },
      { type: "browser", url: "http://x.test", browser: "/opt/b/browser", privateMode: false },
    ],
    [
      "no program",
      { browser: "custom", customPath: "" },
      { type: "browser", url: "http://x.test", browser: "custom", customPath: "" },
    ],
    [
      "the default",
      { browser: "default", customPath: "/opt/b/browser" },
      { type: "browser", url: "http://x.test", browser: "default", customPath: "/opt/b/browser" },
    ],
  ])("a custom browser with %s", (_case, members, saved) => {
    expect(actionFilledIn({ type: "browser", url: "x.test", ...members })).toEqual(saved);
  });

  const look: WidgetAppearance = { color: "#000000", backgroundColor: "#ffffff", icon: "Zap" };
  it.each([
    [
      "absent members",
      {},
      { width: 120, height: 120, borderRadius: 8, borderWidth: 0, fontSize: 14 },
    ],
    [
      "zeros",
      { width: 0, height: 0, borderRadius: 0, borderWidth: 0, fontSize: 0 },
      { width: 120, height: 120, borderRadius: 0, borderWidth: 0, fontSize: 14 },
    ],
    [
      "nulls",
      { width: null, height: null, borderRadius: null, borderWidth: null, fontSize: null },
      { width: 120, height: 120, borderRadius: 8, borderWidth: 0, fontSize: 14 },
    ],
    [
      "set values",
      { width: 200, height: 36, borderRadius: 50, borderWidth: 3, fontSize: 99 },
      { width: 200, height: 36, borderRadius: 50, borderWidth: 3, fontSize: 99 },
    ],
  ])("an appearance with %s", (_case, members, saved) => {
    expect(appearanceFilledIn({ ...look, ...members })).toEqual({ ...look, ...saved });
  });

  it("hands on a filled-in copy and leaves the working copy as it is", () => {
    const widget: Widget = {
      id: "w",
      name: "",
      appearance: { ...look, width: 0 },
      action: { type: "monitor", url: "h.test", method: "GET", validation: { mode: "none" } },
      position: { x: 1, y: 2 },
    };
    const saved = widgetFilledIn(widget);
    expect(saved.appearance.width).toBe(120);
    expect(saved.action).toMatchObject({ url: "http://h.test" });
    expect(widget.appearance.width).toBe(0);
    expect(widget.action).toMatchObject({ url: "h.test" });
    expect(saved.name).toBe("");
  });
});
