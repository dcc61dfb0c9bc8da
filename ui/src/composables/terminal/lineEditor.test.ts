import { Terminal } from "@xterm/xterm";
import { describe, expect, it } from "vitest";
import { createLineEditor, REVERSE_WRAPAROUND_ON, splitKeys, type LineEditor } from "./lineEditor";

const LEFT = "\x1b[D";
const RIGHT = "\x1b[C";
const HOME = "\x1b[H";
const END = "\x1bOF";
const BACKSPACE = "\x7f";
const ENTER = "\r";

type Step = string | { output: string } | { finish: string };

// Plays the steps through an editor into a real terminal emulator and reads back what it shows.
async function play(steps: Step[], opts: { prompt?: string; cols?: number } = {}) {
  const term = new Terminal({ cols: opts.cols ?? 40, rows: 8, convertEol: true });
  const editor = createLineEditor();
  const sends: string[] = [];
  const write = (data: string) => new Promise<void>((done) => term.write(data, done));
  await write(REVERSE_WRAPAROUND_ON + (opts.prompt ?? ""));
  for (const step of steps) {
    if (typeof step === "string") {
      const result = editor.input(step);
      sends.push(...result.sends);
      await write(result.echo);
    } else if ("output" in step) await write(editor.output(step.output));
    else await write(editor.finish(step.finish));
  }
  const buffer = term.buffer.active;
  const rows: string[] = [];
  for (let y = 0; y < 8; y++) rows.push(buffer.getLine(y)!.translateToString(true).trimEnd());
  while (rows.length && rows[rows.length - 1] === "") rows.pop();
  term.dispose();
  return { rows, cursor: [buffer.cursorX, buffer.cursorY], sends, line: editor.line };
}

describe("line editor", () => {
  it.each<[string, Step[], string[], [number, number], string]>([
    ["typed text is echoed", ["echo hi"], ["$ echo hi"], [9, 0], "echo hi"],
    ["insertion in the middle", ["ls -l", LEFT, LEFT, "X"], ["$ ls X-l"], [6, 0], "ls X-l"],
    ["Backspace in the middle", ["abcd", LEFT, BACKSPACE], ["$ abd"], [4, 0], "abd"],
    ["Backspace at the start does nothing", ["ab", HOME, BACKSPACE], ["$ ab"], [2, 0], "ab"],
    ["Home and End", ["bc", HOME, "a", END, "d"], ["$ abcd"], [6, 0], "abcd"],
    ["Right stops at the end", ["ab", LEFT, RIGHT, RIGHT, "c"], ["$ abc"], [5, 0], "abc"],
    ["other keys are neither shown nor kept", ["a\x1b[A\x1bOP\t\x1b[3~b"], ["$ ab"], [4, 0], "ab"],
    ["wide characters take two columns", ["日本", BACKSPACE, "x"], ["$ 日x"], [5, 0], "日x"],
    [
      "a surrogate pair is one character",
      ["a😀b", LEFT, LEFT, BACKSPACE],
      ["$ 😀b"],
      [2, 0],
      "😀b",
    ],
    [
      "Ctrl+C drops the line",
      ["rm -rf /", LEFT, "\x03", "ok"],
      ["$ rm -rf /^C", "ok"],
      [2, 1],
      "ok",
    ],
  ])("%s", async (_, steps, rows, cursor, line) => {
    const shown = await play(steps, { prompt: "$ " });
    expect(shown).toEqual({ rows, cursor, sends: [], line });
  });

  it("edits a line longer than the terminal across its soft wrap", async () => {
    const shown = await play(["abcdefghijkl", HOME, RIGHT, RIGHT, RIGHT, BACKSPACE, END, "Z"], {
      prompt: "$ ",
      cols: 10,
    });
    expect(shown.rows).toEqual(["$ abdefghi", "jklZ"]);
    expect(shown.cursor).toEqual([4, 1]);
    expect(shown.line).toBe("abdefghijklZ");
  });

  it("Enter sends the line with a line feed from anywhere in it, and a paste one line per feed", async () => {
    const shown = await play(["ls -la", LEFT, LEFT, ENTER, "one\rtwo\r\nthr", ENTER, ENTER], {
      prompt: "$ ",
    });
    expect(shown.sends).toEqual(["ls -la\n", "one\n", "two\n", "thr\n", "\n"]);
    expect(shown.rows).toEqual(["$ ls -la", "one", "two", "thr"]);
    expect(shown.cursor).toEqual([0, 5]);
    expect(shown.line).toBe("");
  });

  it.each<[string, Step[], string[], [number, number]]>([
    ["above the line being edited", ["ls"], ["done", "ls"], [2, 1]],
    ["with the cursor in the middle of the line", ["abc", LEFT], ["done", "abc"], [2, 1]],
    ["with no rest of a longer line left", ["abcdefg"], ["done", "abcdefg"], [7, 1]],
    ["above a wrapped line", ["abcdefghijklmn"], ["done", "abcdefghij", "klmn"], [4, 2]],
    ["alone when no line is edited", [], ["done"], [0, 1]],
  ])("output is shown %s", async (_, typed, rows, cursor) => {
    const shown = await play([...typed, { output: "done\r\n" }], { cols: 10 });
    expect(shown.rows.slice(0, rows.length)).toEqual(rows);
    expect(shown.cursor).toEqual(cursor);
  });

  it("leaves output untouched while no line is edited", () => {
    const editor: LineEditor = createLineEditor();
    expect(editor.output("\x1b[31mred\x1b[0m")).toBe("\x1b[31mred\x1b[0m");
  });

  it("after the last line echoes nothing, still sends a non-empty line, and shows later output", async () => {
    const shown = await play([
      "ab",
      { finish: "[Process exited with code 0]\r\n" },
      "c",
      BACKSPACE,
      "d",
      ENTER,
      ENTER,
      { output: "late\r\n" },
    ]);
    expect(shown.rows).toEqual(["[Process exited with code 0]", "late"]);
    expect(shown.sends).toEqual(["abd\n"]);
  });

  it("splits input into keys", () => {
    expect(splitKeys("ab\x1b[1;5Dc\x1bOH\r\n\x7f\x1bx")).toEqual([
      { kind: "text", text: "ab" },
      { kind: "ignored" },
      { kind: "text", text: "c" },
      { kind: "home" },
      { kind: "enter" },
      { kind: "backspace" },
      { kind: "ignored" },
    ]);
  });
});
