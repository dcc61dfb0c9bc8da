// The answers of the start-up's loads, asked for by the main page's document (index.html) before
// its scripts have loaded, so that they come while the scripts load. A load called without
// arguments takes its early answer once; any other call first drops the ones not yet taken,
// since it could change what they read.

declare global {
  interface Window {
    __TESSALINE_EARLY__?: Partial<Record<string, Promise<unknown>>>;
  }
}

/** The early answer of `cmd`, taken, or nothing (the call goes to the native side). */
export function takeEarlyAnswer(
  cmd: string,
  args: object | undefined,
): Promise<unknown> | undefined {
  const early = typeof window === "undefined" ? undefined : window.__TESSALINE_EARLY__;
  if (!early) return undefined;
  const answer = args === undefined ? early[cmd] : undefined;
  if (answer) delete early[cmd];
  else delete window.__TESSALINE_EARLY__;
  return answer;
}
