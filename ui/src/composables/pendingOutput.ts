// Output waiting for the terminal's next write. A flood of plain output piles up much faster than
// the terminal can take it; of what piles up, only the lines it can still show are kept, so the
// wait costs neither memory nor a search through megabytes at the write. What is kept is written
// exactly as the whole would be (see unseenLines).
import { keptLinesStart, withoutUnseenLines } from "./unseenLines";

// Anything but printable characters, tab, line feed and CR: such a chunk ends a stretch that may go.
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const NOT_PLAIN = /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]/;

/** Below this many characters pending output is never cut short. */
const COMPACT_FROM = 64 * 1024;

export interface PendingOutput {
  /**
   * Queues output. `trimmable` is false once the session has sent something that can set a mode
   * of the terminal; then the pending output is written whole.
   */
  add(text: string, trimmable: boolean): void;
  /** What to write now, with the lines that would scroll out unseen left out; empties the queue. */
  take(): string;
  readonly empty: boolean;
}

/** `kept`: the line feeds to keep at the end of what is written (keptLineFeeds). */
export function createPendingOutput(kept: () => number): PendingOutput {
  let text = "";
  let allPlain = true;
  let trimmable = true;
  let compactAt = COMPACT_FROM;

  // While all of it is plain, what comes before the last line feeds the terminal can show would
  // go whole at the write. Twice as many are kept, so that the terminal may grow in the meantime;
  // the next cut waits until as much again has come, so each character is searched about once.
  function compact(): void {
    const keep = 2 * kept();
    let cut = text.length;
    for (let feeds = 0; feeds <= keep && cut >= 0; feeds++)
      cut = cut > 0 ? text.lastIndexOf("\n", cut - 1) : -1;
    if (cut >= 0) text = text.slice(cut + 1);
    compactAt = Math.max(COMPACT_FROM, 2 * text.length);
  }

  return {
    add(chunk, mayTrim) {
      if (!chunk) return;
      text += chunk;
      trimmable &&= mayTrim;
      allPlain &&= !NOT_PLAIN.test(chunk);
      if (trimmable && allPlain && text.length > compactAt) compact();
    },
    take() {
      let out = text;
      if (trimmable && allPlain) {
        // All of it may go up to the lines kept: no search for where plain text starts.
        const start = keptLinesStart(text, kept());
        if (start > 0) out = text.slice(start);
      } else if (trimmable) out = withoutUnseenLines(text, kept());
      text = "";
      allPlain = true;
      trimmable = true;
      compactAt = COMPACT_FROM;
      return out;
    },
    get empty() {
      return text.length === 0;
    },
  };
}
