import { Terminal } from "@xterm/xterm";
import { describe, expect, it } from "vitest";
import { createPendingOutput } from "./pendingOutput";
import { keptLineFeeds, setsTerminalModes, withoutUnseenLines } from "./unseenLines";

const COLS = 20;
const ROWS = 6;
const SCROLLBACK = 30;
const KEPT = keptLineFeeds(ROWS, SCROLLBACK);
const RED = "\x1b[31m";
const RESET = "\x1b[0m";

const lines = (from: number, to: number, width = 0) => {
  let out = "";
  for (let n = from; n <= to; n++) out += String(n).padEnd(width, "x") + "\r\n";
  return out;
};

// All the terminal holds after `before` and then `text`: each row of its history and screen with
// its wrap mark and the colour of each cell, and the cursor.
async function held(before: string, text: string): Promise<string[]> {
  const term = new Terminal({ cols: COLS, rows: ROWS, scrollback: SCROLLBACK, convertEol: true });
  await new Promise<void>((done) => term.write(before, done));
  await new Promise<void>((done) => term.write(text, done));
  const buffer = term.buffer.active;
  const out: string[] = [];
  for (let y = 0; y < buffer.length; y++) {
    const line = buffer.getLine(y)!;
    let colours = "";
    for (let x = 0; x < COLS; x++) colours += line.getCell(x)!.getFgColor();
    out.push(`${line.isWrapped ? "+" : " "}${line.translateToString(true)}|${colours}`);
  }
  out.push(`cursor ${buffer.cursorX},${buffer.cursorY}`);
  term.dispose();
  return out;
}

describe("lines the terminal would never show", () => {
  it.each([
    ["plain lines into an empty terminal", "", lines(1, 2000)],
    ["after a prompt the cursor stands in", "$ seq 1 2000", lines(1, 2000)],
    ["with the cursor at the top of old, longer rows", lines(1, 40, 19) + "\x1b[H", lines(1, 2000)],
    ["lines that wrap over several rows", "$ ", lines(1, 900, 45)],
    [
      "red error output before, between and after",
      "",
      `${RED}e1\r\n${RESET}${lines(1, 900)}${RED}e2\r\n${RESET}${lines(901, 1800)}${RED}tail${RESET}`,
    ],
    [
      "tabs, CRs that overwrite, and no line end at the end",
      "",
      `a\tb\r\n${"10%\r20%\r\n".repeat(600)}${lines(1, 300)}part`,
    ],
    ["an escape sequence among the lines", "", `${lines(1, 500)}\x1b[1m${lines(501, 1500)}`],
    ["a bell and a backspace among the lines", "", `${lines(1, 500)}\x07x\b${lines(501, 1500)}`],
  ])("leaves the terminal as all of it would: %s", async (_name, before, text) => {
    const shorter = withoutUnseenLines(text, KEPT);
    expect(shorter.length).toBeLessThan(text.length);
    expect(await held(before, shorter)).toEqual(await held(before, text));
  });

  it("keeps the last line feeds it is told, and all of a text with no more of them", () => {
    const text = lines(1, 1000);
    expect(withoutUnseenLines(text, KEPT)).toBe(lines(1000 - KEPT + 1, 1000));
    expect(withoutUnseenLines(text, 1000)).toBe(text);
    expect(withoutUnseenLines(text, 999)).toBe(lines(2, 1000));
    expect(withoutUnseenLines("\n\n\n", 2)).toBe("\n\n");
    expect(withoutUnseenLines("", KEPT)).toBe("");
  });

  it("leaves out nothing that a sequence or control character ends, nor a part of a sequence", () => {
    // The stretch before the kept lines starts with the line after the last such character.
    const text = `${lines(1, 10)}${RED}red\r\n${lines(11, 20)}`;
    expect(withoutUnseenLines(text, 5)).toBe(`${lines(1, 10)}${RED}red\r\n${lines(16, 20)}`);
    const split = `${lines(1, 10)}\x1b[3\r\n1m${lines(11, 20)}`;
    expect(withoutUnseenLines(split, 5)).toBe(`${lines(1, 10)}\x1b[3\r\n${lines(16, 20)}`);
    // A sequence right after the stretch stays.
    expect(withoutUnseenLines(`${lines(1, 10)}${RED}${lines(11, 20)}`, 10)).toBe(
      `${RED}${lines(11, 20)}`,
    );
  });

  it.each([
    ["\x1b[2J", true],
    ["shift out \x0e", true],
    ["shift in \x0f", true],
    ["a C1 CSI \x9b1m", true],
    ["plain text\tand tabs\r\n", false],
    ["a bell \x07 and a backspace \b", false],
    ["ünïcödé ✓ 漢字", false],
  ])("tells output that can set the terminal's modes: %j", (data, sets) => {
    expect(setsTerminalModes(data)).toBe(sets);
  });
});

describe("output pending for the next write", () => {
  const chunked = (text: string, size: number) => {
    const out: string[] = [];
    for (let i = 0; i < text.length; i += size) out.push(text.slice(i, i + size));
    return out;
  };
  const flood = lines(1, 16000);

  it.each([
    ["a flood of plain lines in reads of 1 KiB", "", chunked(flood, 1024), true],
    ["after a prompt, in uneven reads", "$ seq", chunked(flood, 777), true],
    ["long lines that wrap", "", chunked(lines(1, 3000, 45), 1024), true],
    [
      "red error output in the middle and at the end",
      "",
      [
        ...chunked(lines(1, 9000), 1024),
        `${RED}e1\r\n${RESET}`,
        ...chunked(lines(9001, 16000), 1024),
        `${RED}e2${RESET}`,
      ],
      true,
    ],
    [
      "a bell among the lines",
      "",
      [...chunked(lines(1, 9000), 1024), "\x07", ...chunked(lines(9001, 16000), 1024)],
      true,
    ],
    ["a session that has set a mode: all of it", "", chunked(flood, 1024), false],
  ])("leaves the terminal as all of it would: %s", async (_name, before, chunks, trimmable) => {
    const pending = createPendingOutput(() => KEPT);
    expect(pending.empty).toBe(true);
    for (const chunk of chunks) pending.add(chunk, trimmable);
    expect(pending.empty).toBe(false);
    const text = pending.take();
    expect(pending.empty).toBe(true);
    const all = chunks.join("");
    if (trimmable) expect(text.length).toBeLessThan(all.length);
    else expect(text).toBe(all);
    expect(await held(before, text)).toEqual(await held(before, all));
  });

  it("keeps enough for a terminal that grows before the write", async () => {
    let rows = ROWS;
    const pending = createPendingOutput(() => keptLineFeeds(rows, SCROLLBACK));
    for (const chunk of chunked(flood, 1024)) pending.add(chunk, true);
    rows = ROWS + 20;
    const text = pending.take();
    expect(text).toBe(withoutUnseenLines(flood, keptLineFeeds(rows, SCROLLBACK)));
  });

  it("starts afresh after a write", () => {
    const pending = createPendingOutput(() => KEPT);
    pending.add("\x1b[2J", false);
    expect(pending.take()).toBe("\x1b[2J");
    pending.add("", true);
    expect(pending.empty).toBe(true);
    for (const chunk of chunked(flood, 1024)) pending.add(chunk, true);
    expect(pending.take()).toBe(withoutUnseenLines(flood, KEPT));
  });
});
