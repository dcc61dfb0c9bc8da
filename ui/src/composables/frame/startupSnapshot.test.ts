import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TERMINAL_POSITIONS_KEY } from "@/composables/terminal/terminalGeometry";
import { HISTORY_KEY } from "@/stores/history";
import { FONT_STACK_KEY } from "./fontStack";
import {
  replaceStartupSnapshot,
  SNAPSHOT_KEY_KEY,
  SNAPSHOT_LAYER_ID,
  SNAPSHOT_MARKUP_KEY,
} from "./startupSnapshot";

/** The main document's own script that paints the kept frame, as the program serves it. */
const documentScript = (() => {
  const page = new DOMParser().parseFromString(
    readFileSync(resolve(import.meta.dirname, "../../../index.html"), "utf8"),
    "text/html",
  );
  const script = Array.from(page.querySelectorAll("script:not([src])")).find((s) =>
    s.textContent?.includes("__TESSALINE_SNAPSHOT__"),
  );
  if (!script?.textContent) throw new Error("index.html paints no snapshot");
  return new Function(script.textContent) as () => void;
})();

type Answers = Record<string, unknown>;

/** The test page's own controls. */
const happyDOM = (
  window as unknown as {
    happyDOM: {
      settings: { handleDisabledFileLoadingAsSuccess: boolean };
      setViewport(size: { width: number; height: number }): void;
    };
  }
).happyDOM;

const records = (): Answers => ({
  load_preferences: { workspacesOrder: ["w"], showConsole: false },
  load_workspaces: [{ id: "w", name: "W", widgets: [{ id: "a", name: "A" }] }],
  load_themes: [],
  load_active_theme: "theme-dark",
});

/** The document's early loads, answered once `answered` is (a string "fails…": that load fails). */
function earlyLoads(answers: Answers, answered: Promise<void> = Promise.resolve()): void {
  window.__TESSALINE_EARLY__ = Object.fromEntries(
    Object.entries(answers).map(([cmd, value]) => [
      cmd,
      answered.then(() => {
        if (typeof value === "string" && value.startsWith("fails")) throw new Error(value);
        return structuredClone(value);
      }),
    ]),
  );
}

/** One start of the document: its early loads answered, then its script run and the answers
 * taken. */
async function startDocument(answers: Answers): Promise<void> {
  earlyLoads(answers);
  documentScript();
  await new Promise((r) => setTimeout(r));
}

/** The page's storage as it was at a moment before. */
function restoreStorage(entries: Record<string, string>): void {
  localStorage.clear();
  for (const [name, value] of Object.entries(entries)) localStorage.setItem(name, value);
}

const layer = () => document.getElementById(SNAPSHOT_LAYER_ID);

/** The page's frame as it shows: a widget with its shadow picture, which lives only this long. */
function frameOf(name: string): HTMLElement {
  const frame = document.createElement("div");
  frame.className = "app-container";
  // WebKit writes the stage's addresses with their colons escaped.
  frame.innerHTML =
    `<div class="dashboard-stage" style="--handle-corner-shadow: url(blob\\:tessaline\\:\\/\\/localhost\\/2) 18 18">` +
    `<div class="widget shadow-image" ` +
    `style="left: 20px; --shadow-image: url(blob:tessaline://localhost/1)">${name}</div></div>`;
  return frame;
}

beforeEach(() => {
  // The page's scripts are asked for, never run.
  happyDOM.settings.handleDisabledFileLoadingAsSuccess = true;
  localStorage.clear();
  document.head.innerHTML = "";
  document.body.innerHTML = "";
  happyDOM.setViewport({ width: 800, height: 600 });
});

afterEach(() => {
  delete window.__TESSALINE_EARLY__;
  delete window.__TESSALINE_SNAPSHOT__;
  vi.restoreAllMocks();
});

describe("the kept first frame", () => {
  it("is painted at the next start only while everything it was drawn from is as it was", async () => {
    localStorage.setItem("activeWorkspaceId", "w");
    localStorage.setItem(HISTORY_KEY, "[]");
    await startDocument(records());
    expect(window.__TESSALINE_SNAPSHOT__?.painted).toBeNull();
    replaceStartupSnapshot(frameOf("A"));
    const kept = localStorage.getItem(SNAPSHOT_MARKUP_KEY);
    // Drawn with the box shadow the picture stood for.
    expect(kept).toContain('<div class="widget" style="left: 20px;">A</div>');
    expect(kept).not.toContain("blob");
    const storedAfterFirstStart = { ...localStorage };

    const cases: [string, (answers: Answers) => void, boolean][] = [
      ["nothing changed", () => {}, true],
      ["the run history grew", () => localStorage.setItem(HISTORY_KEY, "[1]"), true],
      ["a terminal moved", () => localStorage.setItem(TERMINAL_POSITIONS_KEY, "{}"), true],
      ["the installed fonts found", () => localStorage.setItem(FONT_STACK_KEY, "sans-serif"), true],
      [
        "a widget renamed",
        (a) => ((a.load_workspaces as { widgets: { name: string }[] }[])[0].widgets[0].name = "B"),
        false,
      ],
      ["another theme", (a) => (a.load_active_theme = "theme-light"), false],
      ["another workspace shown", () => localStorage.setItem("activeWorkspaceId", "v"), false],
      ["a new page entry", () => localStorage.setItem("showGrid", "true"), false],
      ["another window size", () => happyDOM.setViewport({ width: 1024, height: 600 }), false],
      ["another build", () => namePageScript("/assets/main-new.js"), false],
      ["a load failed", (a) => (a.load_workspaces = "fails to read"), false],
    ];
    for (const [what, change, painted] of cases) {
      restoreStorage(storedAfterFirstStart);
      document.head.innerHTML = "";
      document.body.innerHTML = "";
      happyDOM.setViewport({ width: 800, height: 600 });
      const answers = records();
      change(answers);
      await startDocument(answers);
      expect(window.__TESSALINE_SNAPSHOT__?.painted != null, what).toBe(painted);
      expect(layer()?.innerHTML ?? null, what).toBe(painted ? kept : null);
    }
  });

  it("goes when the page shows its own frame, which is kept only when it differs", async () => {
    await startDocument(records());
    replaceStartupSnapshot(frameOf("A"));
    document.body.innerHTML = "";
    await startDocument(records());
    expect(layer()).not.toBeNull();

    const write = vi.spyOn(localStorage, "setItem");
    replaceStartupSnapshot(frameOf("A"));
    expect(layer()).toBeNull();
    expect(write).not.toHaveBeenCalled();
    replaceStartupSnapshot(frameOf("B"));
    expect(localStorage.getItem(SNAPSHOT_MARKUP_KEY)).toContain(">B<");
    expect(localStorage.getItem(SNAPSHOT_KEY_KEY)).toBe(window.__TESSALINE_SNAPSHOT__?.key());
  });

  it("is not painted once the page shows its own frame before the loads are answered", async () => {
    await startDocument(records());
    replaceStartupSnapshot(frameOf("A"));
    document.body.innerHTML = "";
    let answerWorkspaces: (value: unknown) => void = () => {};
    window.__TESSALINE_EARLY__ = {
      ...Object.fromEntries(Object.entries(records()).map(([c, v]) => [c, Promise.resolve(v)])),
      load_workspaces: new Promise((r) => (answerWorkspaces = r)),
    };
    documentScript();
    replaceStartupSnapshot(frameOf("A"));
    answerWorkspaces(records().load_workspaces);
    await new Promise((r) => setTimeout(r));
    expect(layer()).toBeNull();
  });

  it("leaves no key behind when the storage is full, so no other frame is painted", async () => {
    await startDocument(records());
    replaceStartupSnapshot(frameOf("A"));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    replaceStartupSnapshot(frameOf("B"));
    vi.restoreAllMocks();
    expect(localStorage.getItem(SNAPSHOT_KEY_KEY)).toBeNull();
    expect(localStorage.getItem(SNAPSHOT_MARKUP_KEY)).toBeNull();
    document.body.innerHTML = "";
    await startDocument(records());
    expect(layer()).toBeNull();
  });

  it("lets the page's scripts load only once the painted frame has been drawn", async () => {
    const namedScripts = () =>
      (document.head.innerHTML =
        '<script type="application/json" id="page-scripts">' +
        '{"script": "/assets/main.js", "preloads": ["/assets/shared.js"]}</script>');
    namedScripts();
    await startDocument(records());
    replaceStartupSnapshot(frameOf("A"));
    const kept = { ...localStorage };
    const asked = () => document.head.querySelector('script[type="module"][src="/assets/main.js"]');
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      frames.push(callback);
      return frames.length;
    });
    const starts: [
      string,
      (answers: Answers) => void,
      "at once" | "after the answers" | "drawn",
    ][] = [
      ["no frame kept", () => localStorage.clear(), "at once"],
      ["the records changed", (a) => (a.load_active_theme = "theme-light"), "after the answers"],
      ["a load failed", (a) => (a.load_themes = "fails to read"), "after the answers"],
      ["nothing changed", () => {}, "drawn"],
    ];
    for (const [what, change, when] of starts) {
      restoreStorage(kept);
      namedScripts();
      document.body.innerHTML = "";
      frames.length = 0;
      const answers = records();
      change(answers);
      let answer: () => void = () => {};
      earlyLoads(answers, new Promise<void>((r) => (answer = r)));
      documentScript();
      expect(asked() !== null, what).toBe(when === "at once");
      answer();
      await new Promise((r) => setTimeout(r));
      expect(asked() !== null, what).toBe(when !== "drawn");
      if (when !== "drawn") continue;
      expect(layer()).not.toBeNull();
      // The frame's callbacks run before it is drawn; the scripts come in a task after it.
      expect(frames).toHaveLength(1);
      frames.forEach((callback) => callback(performance.now()));
      expect(asked()).toBeNull();
      await new Promise((r) => setTimeout(r));
      expect(asked()).not.toBeNull();
      expect(document.head.querySelector('link[rel="modulepreload"]')?.getAttribute("href")).toBe(
        "/assets/shared.js",
      );
    }
  });
});

/** A module script the page names, made one after it is in, so that it is never loaded here. */
function namePageScript(src: string): void {
  const script = document.createElement("script");
  script.type = "text/plain";
  script.setAttribute("src", src);
  document.head.append(script);
  script.type = "module";
}
