import { describe, expect, it } from "vitest";
import { keyEvent } from "@/testing/events";
import { shortcutFor, type ShortcutState } from "./shortcuts";

const edit: ShortcutState = { blocked: false, configMode: true, hasSelection: true };
const run: ShortcutState = { ...edit, configMode: false };

describe("canvas shortcuts", () => {
  it.each([
    { key: "z", ctrl: true, state: edit, action: "undo", cancelled: true },
    { key: "y", ctrl: true, state: edit, action: "redo", cancelled: true },
    {
      key: "c",
      ctrl: true,
      state: { ...edit, hasSelection: false },
      action: "copy",
      cancelled: true,
    },
    { key: "v", ctrl: true, state: edit, action: "paste", cancelled: true },
    { key: "Z", ctrl: true, state: edit, action: null, cancelled: false },
    { key: "z", ctrl: true, state: run, action: null, cancelled: false },
    { key: "v", ctrl: true, state: run, action: null, cancelled: false },
    { key: "z", ctrl: false, state: edit, action: null, cancelled: false },
    { key: "n", ctrl: false, state: run, action: "addWidget", cancelled: false },
    { key: "N", ctrl: true, state: edit, action: "addWidget", cancelled: false },
    { key: "e", ctrl: false, state: run, action: "edit", cancelled: false },
    {
      key: "E",
      ctrl: false,
      state: { ...edit, hasSelection: false },
      action: null,
      cancelled: false,
    },
    { key: "=", ctrl: false, state: run, action: "zoomIn", cancelled: false },
    { key: "+", ctrl: false, state: edit, action: "zoomIn", cancelled: false },
    { key: "_", ctrl: false, state: edit, action: "zoomOut", cancelled: false },
    { key: "-", ctrl: true, state: edit, action: "zoomOut", cancelled: false },
    { key: "0", ctrl: true, state: run, action: "zoomReset", cancelled: false },
    { key: "Delete", ctrl: false, state: edit, action: "delete", cancelled: false },
    { key: "Delete", ctrl: false, state: run, action: null, cancelled: false },
    {
      key: "Delete",
      ctrl: false,
      state: { ...edit, hasSelection: false },
      action: null,
      cancelled: false,
    },
    {
      key: "Delete",
      ctrl: false,
      state: { ...edit, blocked: true },
      action: null,
      cancelled: false,
    },
    { key: "z", ctrl: true, state: { ...edit, blocked: true }, action: null, cancelled: false },
  ])("$key (ctrl $ctrl) in $state → $action", ({ key, ctrl, state, action, cancelled }) => {
    const event = keyEvent(key, { ctrlKey: ctrl });
    expect(shortcutFor(event, state)).toBe(action);
    expect(event.defaultPrevented).toBe(cancelled);
  });

  it.each(["input", "textarea", "select", "editable"])(
    "leaves keys typed into a %s alone",
    (kind) => {
      const element = document.createElement(kind === "editable" ? "div" : kind);
      if (kind === "editable") {
        element.contentEditable = "true";
        Object.defineProperty(element, "isContentEditable", { value: true });
      }
      document.body.appendChild(element);
      const event = keyEvent("Delete");
      element.dispatchEvent(event);
      expect(shortcutFor(event, edit)).toBeNull();
      const undo = keyEvent("z", { ctrlKey: true });
      element.dispatchEvent(undo);
      expect(shortcutFor(undo, edit)).toBeNull();
      element.remove();
    },
  );
});
