// Output that comes faster than a terminal can draw it: of one write, the lines that would scroll
// out of the terminal's history before it is ever drawn are left out, so the emulator parses only
// what it can show. After S + 2R more line feeds, a terminal of R rows and S lines of history
// holds only rows that the text after them began at the first column of a new blank row, wherever
// the cursor stood before: what came earlier is gone from view and from the history.
//
// That holds while the terminal has no scroll region, origin mode or second screen, which only
// escape sequences set: a session whose output has held one keeps every byte. What is left out
// holds only printable characters, tabs, CRs and line feeds, so it sets no mode, colour or
// character set, and it starts after a line feed, never inside a sequence.

/** Characters in a session's output that can set a mode of the terminal: ESC, SO, SI and C1. */
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const MODE_SETTING = /[\x0e\x0f\x1b\x80-\x9f]/;

/** True when this output can change the terminal's modes; from then on nothing is left out. */
export function setsTerminalModes(data: string): boolean {
  return MODE_SETTING.test(data);
}

/** The line feeds kept after what is left out, for a terminal of these rows and history. */
export function keptLineFeeds(rows: number, scrollback: number): number {
  return scrollback + 2 * rows + 1;
}

// Printable characters, tab, line feed and CR; anything else ends a stretch that may go.
function isPlain(code: number): boolean {
  return code >= 0x20
    ? code < 0x7f || code > 0x9f
    : code === 0x09 || code === 0x0a || code === 0x0d;
}

// Any character that isPlain refuses; one search of a whole text is faster than a loop.
// eslint-disable-next-line no-control-regex -- control characters are what it looks for
const NOT_PLAIN = /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]/;

/** True when every character of the text is plain; such a text sets no mode either. */
export function isPlainOutput(text: string): boolean {
  return !NOT_PLAIN.test(text);
}

/** The line feeds in the text. */
export function lineFeeds(text: string): number {
  let feeds = 0;
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 10) feeds++;
  return feeds;
}

/** Where the last `kept` line feeds' lines start: after the line feed before them; -1 if none. */
export function keptLinesStart(text: string, kept: number): number {
  // One pass over the characters: a search per line costs a call into the engine for each of
  // the thousand lines kept, many times a second while output floods in.
  let feeds = 0;
  for (let i = text.length - 1; i >= 0; i--)
    if (text.charCodeAt(i) === 10 && feeds++ === kept) return i + 1;
  return -1;
}

/**
 * The text without the stretch that ends at the line feed `kept` line feeds before its end: the
 * longest stretch of plain text there that starts at the beginning of the text or after a line
 * feed. The text as it is when it has no more than `kept` line feeds or no such stretch.
 */
export function withoutUnseenLines(text: string, kept: number): string {
  const end = keptLinesStart(text, kept);
  if (end < 0) return text;
  let start = end - 1;
  while (start > 0 && isPlain(text.charCodeAt(start - 1))) start--;
  // After a character that ends the stretch, the stretch starts with the next line.
  if (start > 0) start = text.indexOf("\n", start) + 1;
  return start < end ? text.slice(0, start) + text.slice(end) : text;
}
