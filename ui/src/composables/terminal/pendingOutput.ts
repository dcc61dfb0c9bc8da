// Output waiting for the terminal's next write. A flood of plain output piles up much faster than
// the terminal can take it; of what piles up, only the lines it can still show are kept, so the
// wait costs neither memory nor a search through megabytes at the write. What is kept is written
// exactly as the whole would be (see unseenLines).
import { isPlainOutput, keptLinesStart, lineFeeds, withoutUnseenLines } from "./unseenLines";

/** Below this many characters pending output is never cut short. */
const COMPACT_FROM = 64 * 1024;

export interface PendingOutput {
  /**
   * Queues output. `trimmable` is false once the session has sent something that can set a mode
   * of the terminal; then the pending output is written whole. `plain`: isPlainOutput(text), when
   * the caller knows it already.
   */
  add(text: string, trimmable: boolean, plain?: boolean): void;
  /** What to write now, with the lines that would scroll out unseen left out; empties the queue. */
  take(): string;
  readonly empty: boolean;
}

/** `kept`: the line feeds to keep at the end of what is written (keptLineFeeds). */
export function createPendingOutput(kept: () => number): PendingOutput {
  // The chunks as they came: joining them into one text would copy all of a flood, of which
  // only the last lines are ever written.
  let chunks: string[] = [];
  let length = 0;
  let allPlain = true;
  let trimmable = true;
  let compactAt = COMPACT_FROM;

  // The first of the last chunks that together hold `feeds` line feeds; -1 when all hold fewer.
  function chunkHolding(feeds: number): number {
    let found = 0;
    for (let i = chunks.length - 1; i >= 0; i--) {
      found += lineFeeds(chunks[i]);
      if (found >= feeds) return i;
    }
    return -1;
  }

  // While all of it is plain, the chunks before the last line feeds the terminal can show would
  // go whole at the write. Twice as many are kept, from the start of a line, so that the terminal
  // may grow in the meantime; the next cut waits until as much again has come.
  function compact(): void {
    const first = chunkHolding(2 * kept() + 1);
    if (first >= 0) {
      const rest = chunks.slice(first);
      rest[0] = rest[0].slice(rest[0].indexOf("\n") + 1);
      chunks = rest;
      length = rest.reduce((sum, chunk) => sum + chunk.length, 0);
    }
    compactAt = Math.max(COMPACT_FROM, 2 * length);
  }

  return {
    add(chunk, mayTrim, plain = isPlainOutput(chunk)) {
      if (!chunk) return;
      chunks.push(chunk);
      length += chunk.length;
      trimmable &&= mayTrim;
      allPlain &&= plain;
      if (trimmable && allPlain && length > compactAt) compact();
    },
    take() {
      let out: string;
      if (trimmable && allPlain) {
        // All of it may go up to the lines kept: only the chunks that hold them are joined.
        const text = chunks.slice(Math.max(0, chunkHolding(kept() + 1))).join("");
        const start = keptLinesStart(text, kept());
        out = start > 0 ? text.slice(start) : text;
      } else {
        const text = chunks.join("");
        out = trimmable ? withoutUnseenLines(text, kept()) : text;
      }
      chunks = [];
      length = 0;
      allPlain = true;
      trimmable = true;
      compactAt = COMPACT_FROM;
      return out;
    },
    get empty() {
      return length === 0;
    },
  };
}
