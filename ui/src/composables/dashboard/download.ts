// Files the page offers as downloads. The shell saves each into the user's download folder and
// answers with "download-finished" (the saved path) or "download-failed" (the error text). One
// download runs at a time, so each answer belongs to the download under way.
import { listen } from "@/bridge";

/** How long a download may take before the page stops waiting for its answer. */
export const DOWNLOAD_ANSWER_MS = 60_000;

let queue: Promise<unknown> = Promise.resolve();

/** Offers a text as a file download; resolves with where it was saved, rejects with why not. */
export function downloadText(text: string, fileName: string, type: string): Promise<string> {
  const run = queue.then(() => downloadOne(text, fileName, type));
  queue = run.catch(() => {});
  return run;
}

async function downloadOne(text: string, fileName: string, type: string): Promise<string> {
  let settle: { resolve(path: string): void; reject(error: string): void } | undefined;
  const answer = new Promise<string>((resolve, reject) => (settle = { resolve, reject }));
  const stops = await Promise.all([
    listen("download-finished", (path) => settle?.resolve(path)),
    listen("download-failed", (error) => settle?.reject(error)),
  ]);
  const url = URL.createObjectURL(new Blob([text], { type }));
  const timer = setTimeout(() => settle?.reject("The download did not finish"), DOWNLOAD_ANSWER_MS);
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    return await answer;
  } finally {
    clearTimeout(timer);
    for (const stop of stops) stop();
    // Only now: the shell reads the data after the click has returned.
    URL.revokeObjectURL(url);
  }
}
