// The one map of command names to their argument and answer types. `AppCommands` holds the
// program's own commands (the native dispatcher's table); `ShellCommands` the shell's services.
import type { StatsData, Theme, UserPreferences, WidgetTemplate, Workspace } from "@/types/records";
import type {
  CommandResult,
  InstalledBrowser,
  MonitorResult,
  SecurityWarning,
} from "@/types/results";

/** A command that takes nothing from the page. */
type NoArgs = Record<never, never>;

interface Command<A, R> {
  args: A;
  result: R;
}

export interface AppCommands {
  greet: Command<{ name: string }, string>;
  load_workspaces: Command<NoArgs, Workspace[]>;
  load_workspace: Command<{ id: string }, Workspace>;
  save_workspace: Command<{ workspace: Workspace }, null>;
  delete_workspace: Command<{ id: string }, null>;
  get_workspaces_directory: Command<NoArgs, string>;
  load_templates: Command<NoArgs, WidgetTemplate[]>;
  load_template: Command<{ id: string }, WidgetTemplate>;
  save_template: Command<{ template: WidgetTemplate }, null>;
  delete_template: Command<{ id: string }, null>;
  get_templates_directory: Command<NoArgs, string>;
  load_themes: Command<NoArgs, Theme[]>;
  save_themes: Command<{ themes: Theme[] }, null>;
  get_themes_directory: Command<NoArgs, string>;
  load_active_theme: Command<NoArgs, string>;
  save_active_theme: Command<{ themeId: string }, null>;
  load_preferences: Command<NoArgs, UserPreferences>;
  save_preferences: Command<{ preferences: UserPreferences }, null>;
  load_stats: Command<NoArgs, StatsData>;
  save_stats: Command<{ stats: StatsData }, null>;
  increment_widget_click: Command<{ widgetId: string; isMonitoring: boolean }, null>;
  get_stats_file_path: Command<NoArgs, string>;
  minimize_to_tray: Command<NoArgs, null>;
  open_main_window: Command<NoArgs, null>;
  show_from_tray: Command<NoArgs, null>;
  quit_app: Command<NoArgs, null>;
  resize_quick_access_window: Command<{ height: number; fromAnchor: boolean }, null>;
  show_quick_access_window_command: Command<NoArgs, null>;
  hide_anchor_quick_access: Command<NoArgs, null>;
  anchor_bar_hover: Command<{ hovered: boolean }, null>;
  anchor_bar_hovered: Command<NoArgs, boolean>;
  update_anchor_window: Command<{ positionPercent: number; edge: string }, null>;
  update_anchor_color: Command<{ color: string }, null>;
  update_anchor_size: Command<{ width: number; height: number }, null>;
  trigger_anchor_rainbow: Command<NoArgs, null>;
  stop_anchor_rainbow: Command<NoArgs, null>;
  toggle_anchor_window: Command<{ show: boolean }, null>;
  reposition_anchor_window: Command<NoArgs, null>;
  select_file: Command<NoArgs, string>;
  execute_command: Command<
    {
      shell: string;
      command: string;
      workingDirectory?: string | null;
      timeoutSeconds?: number | null;
    },
    CommandResult
  >;
  open_terminal: Command<
    {
      shell: string;
      command?: string | null;
      workingDirectory?: string | null;
      autoClose?: boolean | null;
    },
    null
  >;
  open_file: Command<{ path: string; args?: string[] | null }, null>;
  validate_command_security: Command<{ command: string }, SecurityWarning[]>;
  read_file_preview: Command<{ path: string; maxChars: number }, string>;
  execute_command_stream: Command<
    { sessionId: string; shell: string; command: string; workingDirectory?: string | null },
    null
  >;
  send_terminal_input: Command<{ sessionId: string; input: string }, null>;
  monitor_http: Command<
    {
      url: string;
      method: string;
      headers?: Record<string, string> | null;
      timeoutSeconds?: number | null;
    },
    MonitorResult
  >;
  get_installed_browsers: Command<NoArgs, InstalledBrowser[]>;
  open_url_in_browser: Command<
    { url: string; browserPath?: string | null; privateMode?: boolean | null },
    null
  >;
}

export interface ShellCommands {
  "plugin:window|show": Command<{ label?: string }, null>;
  "plugin:window|hide": Command<{ label?: string }, null>;
  "plugin:window|set_focus": Command<{ label?: string }, null>;
  "plugin:window|is_visible": Command<{ label?: string }, boolean>;
  "plugin:app|version": Command<NoArgs, string>;
  "plugin:autostart|enable": Command<NoArgs, null>;
  "plugin:autostart|disable": Command<NoArgs, null>;
  "plugin:autostart|is_enabled": Command<NoArgs, boolean>;
  "plugin:opener|open_url": Command<{ url: string }, null>;
  "plugin:opener|reveal_item_in_dir": Command<{ path: string }, null>;
  /** Null when no newer version is offered. */
  "plugin:updater|check": Command<NoArgs, UpdateOffer | null>;
  /** Resolves once the package is downloaded and verified; progress comes as "update-download". */
  "plugin:updater|download": Command<{ id: number }, null>;
  /** Does not come back when the new version starts. */
  "plugin:updater|install": Command<{ id: number }, null>;
}

/** A newer version offered by the updater; `id` names it in the download and install calls. */
export interface UpdateOffer {
  id: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export type CommandMap = AppCommands & ShellCommands;
export type CommandName = keyof CommandMap;
export type CommandArgs<K extends CommandName> = CommandMap[K]["args"];
export type CommandResultOf<K extends CommandName> = CommandMap[K]["result"];

/** The program's own commands, in the order of the native table. */
export const COMMAND_NAMES = [
  "greet",
  "load_workspaces",
  "load_workspace",
  "save_workspace",
  "delete_workspace",
  "get_workspaces_directory",
  "load_templates",
  "load_template",
  "save_template",
  "delete_template",
  "get_templates_directory",
  "load_themes",
  "save_themes",
  "get_themes_directory",
  "load_active_theme",
  "save_active_theme",
  "load_preferences",
  "save_preferences",
  "load_stats",
  "save_stats",
  "increment_widget_click",
  "get_stats_file_path",
  "minimize_to_tray",
  "open_main_window",
  "show_from_tray",
  "quit_app",
  "resize_quick_access_window",
  "show_quick_access_window_command",
  "hide_anchor_quick_access",
  "anchor_bar_hover",
  "anchor_bar_hovered",
  "update_anchor_window",
  "update_anchor_color",
  "update_anchor_size",
  "trigger_anchor_rainbow",
  "stop_anchor_rainbow",
  "toggle_anchor_window",
  "reposition_anchor_window",
  "select_file",
  "execute_command",
  "open_terminal",
  "open_file",
  "validate_command_security",
  "read_file_preview",
  "execute_command_stream",
  "send_terminal_input",
  "monitor_http",
  "get_installed_browsers",
  "open_url_in_browser",
] as const satisfies readonly (keyof AppCommands)[];

// Fails to compile when the list and the map disagree in either direction.
type MissingFromList = Exclude<keyof AppCommands, (typeof COMMAND_NAMES)[number]>;
const listCoversMap: [MissingFromList] extends [never] ? true : MissingFromList = true;
void listCoversMap;
