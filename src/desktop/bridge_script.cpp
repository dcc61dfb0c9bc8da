/*
 * Builds the JavaScript that gives a page its end of the bridge. In the fixed body, post sends
 * each call with the key and settles its promise by the first character of the answer. Events
 * enter through __TESSALINE_DELIVER__, which chains each delivery after the one before, so
 * handlers hear them in order even while a delivery waits for a frame. listen stores a handler
 * only once the native side has accepted the request; stopping removes it before the native side
 * is told.
 */
#include "desktop/bridge_script.h"

#include "json/writer.h"

namespace tsl::desktop {

namespace {

// Calls travel as JSON text both ways; the answer is "1" + JSON text or "0" + the error text, so
// a rejection is always the plain text the native side gave.
constexpr const char *script_body = R"JS(
  const post = (cmd, args) =>
    window.webkit.messageHandlers.tessaline
      .postMessage(JSON.stringify({ cmd, key, args: args === undefined ? {} : args }))
      .then((answer) => {
        if (typeof answer === "string" && answer[0] === "1") return JSON.parse(answer.slice(1));
        throw typeof answer === "string" ? answer.slice(1) : String(answer);
      });
  // By event name, then by id in the order of listening: a flood of one event passes by the
  // listeners of all the others.
  const handlers = new Map();
  let nextId = 1;
  const call = (handler, payload) => {
    try { handler(payload); } catch (e) { console.error(e); }
  };
  const dispatch = (event, payload) => {
    const listeners = handlers.get(event);
    if (!listeners) return;
    // Those that listen when the event comes hear it, also when one of them stops another.
    if (listeners.size === 1) for (const handler of listeners.values()) call(handler, payload);
    else for (const handler of Array.from(listeners.values())) call(handler, payload);
  };
  // A delivery may hold far more events than the page can take in one frame. They are dispatched
  // in order, but once a frame has been due for a while the rest wait for it (or for a time,
  // should no frame come), so a flood never keeps the page from drawing. The native side has at
  // most one more delivery on its way meanwhile; it waits for the one before. A hidden page draws
  // nothing and never waits.
  const FRAME_DUE_MS = 40;
  const NO_FRAME_MS = 500;
  let due = 0;
  let asked = false;
  let waiting = [];
  const frame = () => {
    asked = false;
    const go = waiting;
    waiting = [];
    go.forEach((resolve) => resolve());
  };
  // The page's work since its last frame starts now.
  const arm = () => {
    asked = true;
    due = performance.now();
    requestAnimationFrame(frame);
  };
  const drawn = () =>
    new Promise((resolve) => {
      waiting.push(resolve);
      setTimeout(resolve, NO_FRAME_MS);
    });
  // Events from the native side: the JSON text of a list of [name, payload], in order.
  const dispatchAll = async (list) => {
    for (const [event, payload] of list) {
      if (!asked) {
        arm();
      } else if (!document.hidden && performance.now() - due >= FRAME_DUE_MS) {
        await drawn();
        if (!asked) arm();
      }
      dispatch(event, payload);
    }
    return null;
  };
  let previous = Promise.resolve(null);
  Object.defineProperty(window, "__TESSALINE_DELIVER__", {
    value: (events) => {
      const list = JSON.parse(events);
      previous = previous.then(() => dispatchAll(list));
      return previous;
    },
  });
  const api = {
    invoke: (cmd, args) => post(String(cmd), args),
    listen: (event, handler) => {
      const id = nextId++;
      return post("plugin:event|listen", { event, handler: id }).then(() => {
        if (!handlers.has(event)) handlers.set(event, new Map());
        handlers.get(event).set(id, handler);
        return () => {
          const listeners = handlers.get(event);
          if (listeners && listeners.delete(id) && listeners.size === 0) handlers.delete(event);
          return post("plugin:event|unlisten", { event, eventId: id }).then(() => undefined);
        };
      });
    },
    emit: (event, payload) =>
      post("plugin:event|emit", { event, payload: payload === undefined ? null : payload }).then(() => undefined),
    windowLabel: label,
  };
  Object.defineProperty(window, "__TESSALINE__", { value: Object.freeze(api) });

  // Key events the page has taken, for the shell: it holds a pointer press back until the page
  // has every key typed before it (input_order.h). The answer comes once the page has `wanted`
  // of them, or with what it has once no key has come for a while.
  const KEYS_QUIET_MS = 500;
  let keysTaken = 0;
  let keyWaits = [];
  const keyTaken = (e) => {
    if (!e.isTrusted) return;
    keysTaken++;
    keyWaits = keyWaits.filter((wait) => wait());
  };
  addEventListener("keydown", keyTaken, true);
  addEventListener("keyup", keyTaken, true);
  Object.defineProperty(window, "__TESSALINE_KEYS_TAKEN__", {
    value: (wanted) =>
      new Promise((resolve) => {
        let quiet = 0;
        const wait = () => {
          clearTimeout(quiet);
          if (keysTaken >= wanted) {
            resolve(keysTaken);
            return false;
          }
          quiet = setTimeout(() => {
            keyWaits = keyWaits.filter((w) => w !== wait);
            resolve(keysTaken);
          }, KEYS_QUIET_MS);
          return true;
        };
        if (wait()) keyWaits.push(wait);
      }),
  });

  // Links that would open elsewhere go to the opener instead of navigating the page.
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!a) return;
    if (!(a.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    let url;
    try { url = new URL(a.href, window.location.href); } catch { return; }
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    e.preventDefault();
    post("plugin:opener|open_url", { url: url.href }).catch((err) => console.error(err));
  });
)JS";

} // namespace

// The script belongs to one window, as the label is written into it. With key k1 and label main it
// begins with (() => { const key = "k1"; const label = "main"; and goes on with the body, which
// uses both as free names, so the names here must match those in the body. The key must be the one
// that handle_bridge_message compares with, or every call of the page is refused.
std::string bridge_script(const std::string &invoke_key, const std::string &window_label) {
  std::string script = "(() => {\n  const key = ";
  // Goes in as a quoted JSON string, which JavaScript reads as a string literal, so a quote or
  // backslash in the value cannot end it early.
  json::append_quoted(script, invoke_key);
  script += ";\n  const label = ";
  // The page sees this as windowLabel. Calls do not carry it: the native side knows the sender by
  // the content manager that the message came through.
  json::append_quoted(script, window_label);
  script += ";";
  // The same text for every window. Its constants stay local to the function, so page scripts see
  // only the properties it defines on window, and as those are not writable, a later assignment
  // does not replace them.
  script += script_body;
  // Closes the function and calls it at once; without the call none of the properties or event
  // listeners would exist.
  script += "})();\n";
  return script;
}

} // namespace tsl::desktop
