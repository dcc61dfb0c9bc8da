// The stored records as the native side reads and writes them. Optional members may come back as
// null (the writers write every member), so they are typed `?: T | null`.

export interface DashboardLayout {
  type: string;
  gridSize?: number | null;
  snapToGrid?: boolean | null;
  zoom?: number | null;
}

export interface WidgetPosition {
  x: number;
  y: number;
}

export interface WidgetAppearance {
  color: string;
  backgroundColor: string;
  borderColor?: string | null;
  borderWidth?: number | null;
  borderRadius?: number | null;
  icon?: string | null;
  fontSize?: number | null;
  width?: number | null;
  height?: number | null;
}

export type ValidationMode = "none" | "exitCode" | "jsonPath";

export interface ValidationConfig {
  mode: ValidationMode;
  expectedExitCode?: number | null;
  jsonPath?: string | null;
  expectedValue?: string | null;
  okColor?: string | null;
  koColor?: string | null;
}

export interface CommandAction {
  type: "command";
  shell: string;
  command: string;
  args?: string[] | null;
  openInTerminal?: boolean | null;
  workingDirectory?: string | null;
  timeout?: number | null;
  interval?: number | null;
  validation?: ValidationConfig | null;
  autoClose?: boolean | null;
}

export interface MonitorAction {
  type: "monitor";
  url: string;
  method: string;
  interval?: number | null;
  headers?: Record<string, string> | null;
  validation?: ValidationConfig | null;
  autoClose?: boolean | null;
}

export interface FileAction {
  type: "file";
  path: string;
  args?: string[] | null;
}

export interface BrowserAction {
  type: "browser";
  url: string;
  browser?: string | null;
  customPath?: string | null;
  privateMode?: boolean | null;
}

export interface NoneAction {
  type: "none";
}

export type WidgetAction = CommandAction | MonitorAction | FileAction | BrowserAction | NoneAction;

export type WidgetActionType = WidgetAction["type"];

export interface Widget {
  id: string;
  name?: string | null;
  appearance: WidgetAppearance;
  action?: WidgetAction | null;
  position: WidgetPosition;
  zIndex?: number | null;
  status?: string | null;
  lastRun?: string | null;
  lastResult?: string | null;
  templateId?: string | null;
  monitoringEnabled?: boolean | null;
  quickAccess?: boolean | null;
  /** Page memory only: the readers drop it. */
  selected?: boolean;
}

export interface Workspace {
  id: string;
  name: string;
  widgets: Widget[];
  layout: DashboardLayout;
  monitoringDisabled?: boolean | null;
  createdAt: string;
  updatedAt: string;
  /** Page memory only, derived from the preferences' hidden list. */
  hidden?: boolean;
}

export interface WidgetTemplate {
  id: string;
  slug: string;
  name: string;
  description?: string | null;
  appearance: WidgetAppearance;
  action: WidgetAction;
  category?: string | null;
  tags?: string[] | null;
  createdAt: string;
  updatedAt: string;
  /** Page memory only: built-in templates are never stored with it. */
  isBuiltIn?: boolean;
}

export interface ThemeColors {
  bgPrimary: string;
  bgSecondary: string;
  bgTertiary: string;
  bgHover: string;
  textPrimary: string;
  textSecondary: string;
  textTertiary: string;
  borderColor: string;
  accentPrimary: string;
  accentSecondary: string;
  success: string;
  warning: string;
  error: string;
  info: string;
  shadowMd?: string | null;
  shadowLg?: string | null;
}

export interface Theme {
  id: string;
  name: string;
  description?: string | null;
  colors: ThemeColors;
  isBuiltIn?: boolean | null;
  createdAt: string;
  updatedAt: string;
}

export interface AnchorPreferences {
  show: boolean;
  edge: string;
  positionPercent: number;
  color: string;
  width: number;
  height: number;
}

export type AnchorEdge = "top" | "bottom" | "left" | "right";

export interface UserPreferences {
  firstLaunch: boolean;
  autoStartMonitors: boolean;
  anchor: AnchorPreferences;
  showConsole: boolean;
  checkForUpdatesAutomatically: boolean;
  lastUpdateCheck?: string | null;
  workspacesOrder: string[];
  workspacesHidden: string[];
  templatesOrder: string[];
  quickAccessOrder: string[];
  helpTooltipsShown: string[];
}

export interface WidgetStats {
  widgetId: string;
  start: string;
  last: string;
  nb: number;
  nbMonitor: number;
}

export interface AppStats {
  nbLaunch: number;
  nbMaximize: number;
}

export interface StatsData {
  widgets: WidgetStats[];
  app?: AppStats | null;
  version: number;
  lastUpdated: string;
}
