// Builders of new records for the pages; no side effects beyond making ids and dates.
import type {
  DashboardLayout,
  Widget,
  WidgetAction,
  WidgetTemplate,
  Workspace,
} from "@/types/records";
import { newId, type StoredTime } from "./ids";

/** A workspace as the pages hold it: times as dates (or their original text when unreadable). */
export interface PageWorkspace extends Omit<Workspace, "createdAt" | "updatedAt"> {
  createdAt: StoredTime;
  updatedAt: StoredTime;
}

export interface PageTemplate extends Omit<WidgetTemplate, "createdAt" | "updatedAt"> {
  createdAt: StoredTime;
  updatedAt: StoredTime;
}

export function slugify(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
}

const NONE_ACTION: WidgetAction = { type: "none" };

export function createWorkspaceRecord(name: string): PageWorkspace {
  const now = new Date();
  const layout: DashboardLayout = { type: "grid", gridSize: 20, snapToGrid: true, zoom: 1 };
  return { id: newId(), name, widgets: [], layout, createdAt: now, updatedAt: now };
}

export function widgetFromTemplate(template: PageTemplate, name?: string): Widget {
  return {
    id: newId(),
    name: name ? name : template.name,
    appearance: { ...template.appearance },
    action: { ...template.action },
    position: { x: 0, y: 0 },
    zIndex: 100,
  };
}

export function templatePreviewWidget(template: PageTemplate): Widget {
  return {
    id: template.id,
    name: template.name,
    appearance: { ...template.appearance },
    action: { ...template.action },
    position: { x: 0, y: 0 },
  };
}

export function templateFromWidget(
  widget: Widget,
  name: string,
  description?: string,
): PageTemplate {
  const now = new Date();
  return {
    id: newId(),
    slug: slugify(name),
    name,
    description,
    appearance: { ...widget.appearance },
    // A template's action is required: a widget without one gives the variant "none".
    action: { ...(widget.action ?? NONE_ACTION) },
    category: "custom",
    tags: [],
    createdAt: now,
    updatedAt: now,
  };
}

export function applyWidgetToTemplate(widget: Widget, template: PageTemplate): PageTemplate {
  return {
    ...template,
    name: widget.name ?? "",
    appearance: { ...widget.appearance },
    action: { ...(widget.action ?? NONE_ACTION) },
    updatedAt: new Date(),
  };
}
