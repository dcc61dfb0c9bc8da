// The application data directory, as the Preferences section shows it: the workspaces folder's
// parent, with forward slashes and no trailing separator.
export function dataDirectoryText(workspacesDirectory: string): string {
  const path = workspacesDirectory.replace(/\\/g, "/").replace(/\/+$/, "");
  const cut = path.lastIndexOf("/");
  return cut < 0 ? path : path.slice(0, cut);
}
