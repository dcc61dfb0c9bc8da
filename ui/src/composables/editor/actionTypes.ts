// The five action types as the editor offers them.
import { Activity, Ban, FolderOpen, Globe, Terminal } from "lucide-vue-next";
import type { Component } from "vue";
import type { WidgetActionType } from "@/types";

export interface ActionTypeCard {
  value: WidgetActionType;
  label: string;
  description: string;
  longDescription: string;
  icon: Component;
}

export const ACTION_TYPE_CARDS: readonly ActionTypeCard[] = [
  {
    value: "none",
    label: "None",
    description: "No action",
    longDescription:
      "This widget will not perform any action when clicked. Useful for display-only widgets or placeholders.",
    icon: Ban,
  },
  {
    value: "command",
    label: "Command",
    description: "Execute shell command",
    longDescription:
      "Run a shell command or script. You can execute PowerShell, CMD, or Bash commands, with optional terminal display and timeout settings.",
    icon: Terminal,
  },
  {
    value: "monitor",
    label: "HTTP Monitoring",
    description: "Monitor URL status",
    longDescription:
      "Periodically check the status of a URL endpoint. Displays response time, HTTP status code, and alerts you to connectivity issues.",
    icon: Activity,
  },
  {
    value: "file",
    label: "File/Directory/Program",
    description: "Open file, directory or app",
    longDescription:
      "Open a file with its default application or launch a program. You can also pass command-line arguments to the program.",
    icon: FolderOpen,
  },
  {
    value: "browser",
    label: "Open Browser",
    description: "Open URL in browser",
    longDescription:
      "Open a specific URL in your default browser or a browser of your choice. Supports private/incognito mode and custom browser selection.",
    icon: Globe,
  },
];

/** The label of a type; a type the editor does not know is shown as it is. */
export function actionTypeLabel(type: string): string {
  return ACTION_TYPE_CARDS.find((card) => card.value === type)?.label ?? type;
}
