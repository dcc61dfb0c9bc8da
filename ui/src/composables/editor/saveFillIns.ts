// What the editor fills in when a widget is saved; nothing else is checked.
import type { BrowserAction, Widget, WidgetAction, WidgetAppearance } from "@/types";

const HAS_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;

/**
 * A URL typed without a scheme gets "http://". One with any scheme is kept as typed, so
 * "ftp://h/x" reaches the native side, which refuses it in its own words, instead of turning into
 * "http://ftp://h/x".
 */
export function withWebScheme(url: string): string {
  return url === "" || HAS_SCHEME.test(url) ? url : `http://${url}`;
}

/** A custom browser is stored as its program's path; with no path typed "custom" stays. */
function customBrowserFilledIn(action: BrowserAction): BrowserAction {
  if (action.browser !== "custom" || !action.customPath) return action;
  return {
    type: "browser",
    url: action.url,
    browser: action.customPath,
    privateMode: action.privateMode ?? false,
  };
}

export function actionFilledIn(action: WidgetAction): WidgetAction {
  if (action.type === "monitor") return { ...action, url: withWebScheme(action.url) };
  if (action.type === "browser") {
    return customBrowserFilledIn({ ...action, url: withWebScheme(action.url) });
  }
  return action;
}

export function appearanceFilledIn(appearance: WidgetAppearance): WidgetAppearance {
  return {
    ...appearance,
    width: appearance.width || 120,
    height: appearance.height || 120,
    borderRadius: appearance.borderRadius ?? 8,
    borderWidth: appearance.borderWidth ?? 0,
    fontSize: appearance.fontSize || 14,
  };
}

/** A copy of the widget as it is handed on; the working copy is left as it is. */
export function widgetFilledIn(widget: Widget): Widget {
  const copy = JSON.parse(JSON.stringify(widget)) as Widget;
  if (copy.action) copy.action = actionFilledIn(copy.action);
  copy.appearance = appearanceFilledIn(copy.appearance);
  return copy;
}
