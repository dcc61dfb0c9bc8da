export { invoke, listen, emit, errorText } from "./invoke";
export { getCurrentWindow, type CurrentWindow } from "./window";
export { COMMAND_NAMES, type CommandMap, type CommandName, type UpdateOffer } from "./commands";
export {
  terminalOutputEvent,
  type EventMap,
  type EventName,
  type UpdateDownloadEvent,
} from "./events";
export type { NativeBridge } from "./native";
