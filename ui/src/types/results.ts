// Answers of the widget-action commands.

export interface CommandResult {
  success: boolean;
  stdout: string;
  stderr: string;
  exitCode?: number | null;
  error?: string | null;
}

export interface MonitorResult {
  success: boolean;
  statusCode?: number | null;
  latencyMs: number;
  error?: string | null;
  responseBody?: string | null;
}

export interface SecurityWarning {
  warning: string;
  severity: "high" | "medium";
}

export type BrowserIcon = "Chrome" | "Edge" | "Firefox" | "Opera" | "Brave" | "Vivaldi" | "Globe";

export interface InstalledBrowser {
  name: string;
  path: string;
  icon: BrowserIcon;
}

export type TerminalOutput =
  | { type: "stdout" | "stderr"; data: string }
  | { type: "exit"; code: number; success: boolean }
  | { type: "error"; message: string };
