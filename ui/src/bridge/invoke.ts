import type { CommandArgs, CommandName, CommandResultOf } from "./commands";
import type { EventMap, EventName } from "./events";
import { takeEarlyAnswer } from "./early";
import { BRIDGE_MISSING, nativeBridge } from "./native";

type Empty<T> = keyof T extends never ? true : false;

/** Commands whose arguments are all optional may be called without an object. */
type InvokeArgs<K extends CommandName> =
  Empty<CommandArgs<K>> extends true
    ? [args?: CommandArgs<K>]
    : Partial<CommandArgs<K>> extends CommandArgs<K>
      ? [args?: CommandArgs<K>]
      : [args: CommandArgs<K>];

/** Calls a native command; rejects with the command's error text. */
export async function invoke<K extends CommandName>(
  cmd: K,
  ...args: InvokeArgs<K>
): Promise<CommandResultOf<K>> {
  const bridge = nativeBridge();
  if (!bridge) throw BRIDGE_MISSING;
  try {
    const answer = takeEarlyAnswer(cmd, args[0]) ?? bridge.invoke(cmd, args[0] ?? {});
    return (await answer) as CommandResultOf<K>;
  } catch (error) {
    throw errorText(error);
  }
}

/** Subscribes to a native or page event; resolves with the function that unsubscribes. */
export async function listen<E extends EventName>(
  event: E,
  handler: (payload: EventMap[E]) => void,
): Promise<() => void> {
  const bridge = nativeBridge();
  if (!bridge) throw BRIDGE_MISSING;
  return bridge.listen(event, (payload) => handler(payload as EventMap[E]));
}

/** Sends an event to the other pages by way of the native side. */
export async function emit<E extends EventName>(event: E, payload?: EventMap[E]): Promise<void> {
  const bridge = nativeBridge();
  if (!bridge) throw BRIDGE_MISSING;
  await bridge.emit(event, payload);
}

/** Error texts are strings on the wire; anything else is turned into one. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
