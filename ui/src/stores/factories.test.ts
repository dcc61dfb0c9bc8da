import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Widget } from "@/types/records";
import {
  applyWidgetToTemplate,
  createWorkspaceRecord,
  slugify,
  templateFromWidget,
  templatePreviewWidget,
  widgetFromTemplate,
  type PageTemplate,
} from "./factories";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const NOW = new Date("2025-12-12T20:07:54.270Z");
const EARLIER = new Date("2025-01-01T00:00:00.000Z");

const template: PageTemplate = {
  id: "tpl",
  slug: "tpl",
  name: "Template name",
  description: "about",
  appearance: { color: "red", backgroundColor: "blue", width: 100 },
  action: { type: "command", shell: "bash", command: "ls", args: ["-l"] },
  category: "tools",
  tags: ["a"],
  createdAt: EARLIER,
  updatedAt: EARLIER,
};

const widget: Widget = {
  id: "w",
  name: "Widget name",
  appearance: { color: "green", backgroundColor: "black" },
  action: { type: "browser", url: "https://example.test/" },
  position: { x: 10, y: 20 },
  zIndex: 3,
};

describe("slugify", () => {
  it.each([
    ["My Widget!", "my-widget"],
    ["  Build & Test  ", "build-test"],
    ["Café au lait", "caf-au-lait"],
    ["***", ""],
    ["Title (Copy)", "title-copy"],
    [" (Copy)", "copy"],
    ["already-a-slug-42", "already-a-slug-42"],
  ])("%j gives %j", (name, slug) => {
    expect(slugify(name)).toBe(slug);
  });
});

describe("record factories", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => vi.useRealTimers());

  it("makes a new workspace with the grid defaults", () => {
    const ws = createWorkspaceRecord("Main");
    expect(ws.id).toMatch(UUID);
    expect(ws).toEqual({
      id: ws.id,
      name: "Main",
      widgets: [],
      layout: { type: "grid", gridSize: 20, snapToGrid: true, zoom: 1 },
      createdAt: NOW,
      updatedAt: NOW,
    });
    expect("monitoringDisabled" in ws).toBe(false);
  });

  it.each([
    { given: "Mine", name: "Mine" },
    { given: "", name: "Template name" },
    { given: undefined, name: "Template name" },
  ])("a widget from a template named $given is named $name", ({ given, name }) => {
    const made = widgetFromTemplate(template, given);
    expect(made).toEqual({
      id: made.id,
      name,
      appearance: template.appearance,
      action: template.action,
      position: { x: 0, y: 0 },
      zIndex: 100,
    });
    expect(made.id).toMatch(UUID);
    expect(made.appearance).not.toBe(template.appearance);
    expect(made.action).not.toBe(template.action);
    // One level deep: nested values stay shared.
    expect((made.action as { args: string[] }).args).toBe(
      (template.action as { args: string[] }).args,
    );
  });

  it("previews a template as a widget with its own id and no zIndex", () => {
    expect(templatePreviewWidget(template)).toEqual({
      id: "tpl",
      name: "Template name",
      appearance: template.appearance,
      action: template.action,
      position: { x: 0, y: 0 },
    });
  });

  it("makes a template from a widget, and a widget without action gives the none action", () => {
    const made = templateFromWidget(widget, "My Button!", "desc");
    expect(made).toEqual({
      id: made.id,
      slug: "my-button",
      name: "My Button!",
      description: "desc",
      appearance: widget.appearance,
      action: widget.action,
      category: "custom",
      tags: [],
      createdAt: NOW,
      updatedAt: NOW,
    });
    const bare = templateFromWidget({ ...widget, action: undefined }, "Bare");
    expect(bare.action).toEqual({ type: "none" });
    expect(bare.description).toBeUndefined();
  });

  it("applies a widget to a template keeping the template's identity", () => {
    expect(applyWidgetToTemplate(widget, template)).toEqual({
      ...template,
      name: "Widget name",
      appearance: widget.appearance,
      action: widget.action,
      updatedAt: NOW,
    });
  });
});
