// The one-time help tips, in catalogue order.

export interface HelpTooltipEntry {
  id: string;
  title: string;
  /** HTML: plain text with strong elements. */
  description: string;
  targetSelector: string;
}

export const HELP_TOOLTIPS: readonly HelpTooltipEntry[] = [
  {
    id: "welcome-dashboard",
    title: "Welcome to your Dashboard",
    description:
      "Click on <strong>+</strong> to create your first widget and start automating your tasks.",
    targetSelector: ".add-widget-button",
  },
  {
    id: "history-panel",
    title: "Command History",
    description:
      "Find all executed commands and their results here. Click on a line to see the full output.",
    targetSelector: ".history-button",
  },
  {
    id: "config-mode",
    title: "Configuration Mode",
    description:
      "Enable this mode to reorganize your widgets by drag-and-drop and modify their layout.",
    targetSelector: ".config-mode-button",
  },
  {
    id: "mode-toggle",
    title: "Edit / Run Mode",
    description:
      "Toggle between <strong>Edit mode</strong> to configure your widgets and <strong>Run mode</strong> to execute them. Click the toggle to switch modes.",
    targetSelector: ".mode-toggle-container",
  },
  {
    id: "quick-access-toggle",
    title: "Quick Access",
    description:
      "Add this widget to the quick access list for instant execution. Access it by <strong>right-clicking the system tray icon</strong> or via the <strong>anchor on the screen edge</strong>.",
    targetSelector: ".quick-access-toggle",
  },
  {
    id: "terminal-button",
    title: "Integrated Terminal",
    description:
      "Open an <strong>integrated terminal</strong> to run this command. The output will be available in the app's <strong>console and history</strong>, unlike the external terminal.",
    targetSelector: ".terminal-button",
  },
];

export function findHelpTooltip(id: string): HelpTooltipEntry | undefined {
  return HELP_TOOLTIPS.find((entry) => entry.id === id);
}
