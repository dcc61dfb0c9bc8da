// The in-app terminal's line editing. Its shell reads a pipe, which edits nothing: a typed
// Backspace or Enter would reach it as DEL and CR. So the line is edited here, echoed here, and
// only a finished line goes to the shell, with a line feed.
//
// The echo moves the cursor with BS only, under the terminal's reverse wraparound, so a line
// longer than the terminal's width is edited across its soft wraps.

/** Turns reverse wraparound on: a BS at the first column goes back over a soft wrap. */
export const REVERSE_WRAPAROUND_ON = "\x1b[?45h";

const BS = "\b";
const ERASE_BELOW = "\x1b[J";
const CTRL_C = "\x03";

/** Columns a character takes, as the terminal counts them (its default Unicode 6 widths). */
export function cellWidth(codePoint: number): number {
  const wide =
    (codePoint >= 0x1100 && codePoint < 0x1160) ||
    codePoint === 0x2329 ||
    codePoint === 0x232a ||
    (codePoint >= 0x2e80 && codePoint < 0xa4d0 && codePoint !== 0x303f) ||
    (codePoint >= 0xac00 && codePoint < 0xd7a4) ||
    (codePoint >= 0xf900 && codePoint < 0xfb00) ||
    (codePoint >= 0xfe10 && codePoint < 0xfe1a) ||
    (codePoint >= 0xfe30 && codePoint < 0xfe70) ||
    (codePoint >= 0xff00 && codePoint < 0xff61) ||
    (codePoint >= 0xffe0 && codePoint < 0xffe7) ||
    (codePoint >= 0x20000 && codePoint <= 0x2fffd) ||
    (codePoint >= 0x30000 && codePoint <= 0x3fffd);
  return wide ? 2 : 1;
}

const widthOf = (chars: string[]) => chars.reduce((n, c) => n + cellWidth(c.codePointAt(0)!), 0);
const back = (chars: string[]) => BS.repeat(widthOf(chars));

/** What the terminal shows for one piece of input, and the finished lines to send, in order. */
export interface EditResult {
  echo: string;
  sends: string[];
}

export interface LineEditor {
  /** Applies what the terminal reports for keys or a paste. */
  input(data: string): EditResult;
  /** What to write for output of the shell: shown above the line being edited, which is redrawn. */
  output(text: string): string;
  /** Writes the session's last line; from then on nothing typed is echoed, lines are still sent. */
  finish(text: string): string;
  /** The line being edited. */
  readonly line: string;
}

type ControlKind = "enter" | "backspace" | "left" | "right" | "home" | "end" | "cancel" | "ignored";
type Key = { kind: "text"; text: string } | { kind: ControlKind };

// CSI and SS3 sequences the editor acts on, by their text after ESC.
const SEQUENCES: Record<string, ControlKind> = {
  "[D": "left",
  OD: "left",
  "[C": "right",
  OC: "right",
  "[H": "home",
  OH: "home",
  "[1~": "home",
  "[7~": "home",
  "[F": "end",
  OF: "end",
  "[4~": "end",
  "[8~": "end",
};

/** Splits terminal input into keys: text runs, control keys and escape sequences. */
export function splitKeys(data: string): Key[] {
  const keys: Key[] = [];
  let i = 0;
  while (i < data.length) {
    const c = data[i];
    if (c === "\x1b") {
      const rest = data.slice(i + 1);
      // CSI: parameters and intermediates, then one final byte; SS3 and Alt+key: one character.
      const csi = /^\[[\x20-\x3f]*[\x40-\x7e]/.exec(rest);
      const seq = csi ? csi[0] : rest.slice(0, rest[0] === "O" ? 2 : 1);
      keys.push({ kind: SEQUENCES[seq] ?? "ignored" });
      i += 1 + seq.length;
    } else if (c === "\r" || c === "\n") {
      keys.push({ kind: "enter" });
      i += c === "\r" && data[i + 1] === "\n" ? 2 : 1;
    } else if (c === "\x7f" || c === "\b") {
      keys.push({ kind: "backspace" });
      i += 1;
    } else if (c === CTRL_C) {
      keys.push({ kind: "cancel" });
      i += 1;
    } else if (c < " ") {
      keys.push({ kind: "ignored" });
      i += 1;
    } else {
      let end = i + 1;
      while (end < data.length && data[end] >= " " && data[end] !== "\x7f") end += 1;
      keys.push({ kind: "text", text: data.slice(i, end) });
      i = end;
    }
  }
  return keys;
}

export function createLineEditor(): LineEditor {
  // Whole characters (code points), so the cursor never splits a surrogate pair.
  let chars: string[] = [];
  let cursor = 0;
  let finished = false;

  function apply(key: Key, sends: string[]): string {
    const before = chars.slice(0, cursor);
    const after = chars.slice(cursor);
    switch (key.kind) {
      case "text": {
        const typed = Array.from(key.text);
        chars = [...before, ...typed, ...after];
        cursor += typed.length;
        return typed.join("") + after.join("") + back(after);
      }
      case "backspace": {
        if (cursor === 0) return "";
        const gone = chars.slice(cursor - 1, cursor);
        chars = [...before.slice(0, -1), ...after];
        cursor -= 1;
        const blank = " ".repeat(widthOf(gone));
        return back(gone) + after.join("") + blank + back(after) + BS.repeat(blank.length);
      }
      case "left":
        if (cursor === 0) return "";
        cursor -= 1;
        return back(before.slice(-1));
      case "right":
        if (cursor === chars.length) return "";
        cursor += 1;
        return after[0];
      case "home":
        cursor = 0;
        return back(before);
      case "end":
        cursor = chars.length;
        return after.join("");
      case "enter":
        sends.push(chars.join("") + "\n");
        chars = [];
        cursor = 0;
        return after.join("") + "\r\n";
      case "cancel":
        chars = [];
        cursor = 0;
        return after.join("") + "^C\r\n";
      case "ignored":
        return "";
    }
  }

  // Takes the line off the screen, leaving the cursor where it started.
  const erase = () => (chars.length ? back(chars.slice(0, cursor)) + ERASE_BELOW : "");
  const redraw = () => chars.join("") + back(chars.slice(cursor));

  return {
    input(data) {
      const sends: string[] = [];
      let echo = "";
      for (const key of splitKeys(data)) {
        // After the end, an empty Enter sends nothing: there is no line to show an error for.
        if (finished && key.kind === "enter" && chars.length === 0) continue;
        echo += apply(key, sends);
      }
      return { echo: finished ? "" : echo, sends };
    },
    output(text) {
      if (finished || chars.length === 0) return text;
      return erase() + text + redraw();
    },
    finish(text) {
      const shown = finished ? text : erase() + text;
      finished = true;
      return shown;
    },
    get line() {
      return chars.join("");
    },
  };
}
