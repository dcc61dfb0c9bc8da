// A stand-in for the injected native bridge: commands answer from handlers the test gives,
// every call is recorded with a deep copy of its arguments, and events reach every listener.
import type { NativeBridge } from "@/bridge/native";

export type Handler = (args: Record<string, unknown>) => unknown;

export interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface FakeBridge extends NativeBridge {
  calls: RecordedCall[];
  handlers: Map<string, Handler>;
  on(cmd: string, handler: Handler): FakeBridge;
  callsOf(cmd: string): Record<string, unknown>[];
  /** Delivers an event as the native side would. */
  deliver(event: string, payload?: unknown): void;
  emitted: { event: string; payload: unknown }[];
}

export function installFakeBridge(windowLabel = "main"): FakeBridge {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const fake: FakeBridge = {
    windowLabel,
    calls: [],
    handlers: new Map(),
    emitted: [],
    on(cmd, handler) {
      fake.handlers.set(cmd, handler);
      return fake;
    },
    callsOf(cmd) {
      return fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
    },
    async invoke(cmd, args) {
      // Arguments cross as JSON text too: dates become texts, undefined members vanish.
      const copy = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
      fake.calls.push({ cmd, args: copy });
      const handler = fake.handlers.get(cmd);
      if (!handler) throw `Command ${cmd} not found`;
      // Answers cross as JSON text, so the page never shares objects with the native side.
      const answer = await handler(copy);
      return answer === undefined ? null : JSON.parse(JSON.stringify(answer));
    },
    async listen(event, handler) {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => void set.delete(handler);
    },
    async emit(event, payload) {
      fake.emitted.push({ event, payload });
    },
    deliver(event, payload = null) {
      for (const handler of listeners.get(event) ?? []) handler(payload);
    },
  };
  window.__TESSALINE__ = fake;
  return fake;
}

export function removeFakeBridge(): void {
  delete window.__TESSALINE__;
}
