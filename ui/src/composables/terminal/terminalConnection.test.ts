import { Terminal } from "@xterm/xterm";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import {
  connectTerminal,
  openTerminalLink,
  OUTPUT_WRITE_INTERVAL_MS,
  writePieces,
} from "./terminalConnection";

const SESSION = "0b7c4c53-6a0e-4d43-9a51-2f1f1f1f1f1f";
const EVENT = `terminal-output-${SESSION}`;
const RED = 1;
const GREEN = 2;

describe("terminal connection", () => {
  let fake: FakeBridge;
  let term: Terminal;
  let disconnect: () => void;

  // Output waits for a frame of the page at least the write interval after the last write, then
  // for the emulator to parse it.
  const flush = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
    await new Promise((done) => setTimeout(done, OUTPUT_WRITE_INTERVAL_MS));
    await new Promise<void>((done) => requestAnimationFrame(() => done()));
    await new Promise<void>((done) => term.write("", done));
  };
  const rows = () => {
    const out: string[] = [];
    for (let y = 0; y <= term.buffer.active.cursorY; y++) {
      out.push(term.buffer.active.getLine(y)!.translateToString(true).trimEnd());
    }
    return out;
  };
  // The palette colour of the first cell of a row, or "default".
  const colourOf = (row: number) => {
    const cell = term.buffer.active.getLine(row)!.getCell(0)!;
    return cell.isFgPalette() ? cell.getFgColor() : "default";
  };
  const sent = () => fake.callsOf("send_terminal_input");

  beforeEach(async () => {
    fake = installFakeBridge();
    fake.on("send_terminal_input", () => null);
    term = new Terminal({ cols: 60, rows: 10, convertEol: true });
    disconnect = connectTerminal(term, SESSION);
    await flush();
  });
  afterEach(() => {
    disconnect();
    term.dispose();
    removeFakeBridge();
    vi.restoreAllMocks();
  });

  it("echoes typing and sends a finished line with a line feed", async () => {
    term.input("echo hi");
    await flush();
    expect(rows()).toEqual(["echo hi"]);
    expect(sent()).toEqual([]);
    term.input("\r");
    await flush();
    expect(sent()).toEqual([{ sessionId: SESSION, input: "echo hi\n" }]);
    expect(rows()).toEqual(["echo hi", ""]);
  });

  it("sends the lines of a paste one at a time, each after the last has answered", async () => {
    const answers: (() => void)[] = [];
    fake.on(
      "send_terminal_input",
      () => new Promise<null>((done) => answers.push(() => done(null))),
    );
    // What the terminal reports for a paste: its line feeds as CRs, in one piece.
    term.input("one\rtwo\rthree\rpart");
    await flush();
    expect(sent().map((c) => c.input)).toEqual(["one\n"]);
    answers.shift()!();
    await flush();
    expect(sent().map((c) => c.input)).toEqual(["one\n", "two\n"]);
    answers.shift()!();
    await flush();
    answers.shift()!();
    await flush();
    expect(sent().map((c) => c.input)).toEqual(["one\n", "two\n", "three\n"]);
    expect(rows().at(-1)).toBe("part");
  });

  it("writes stdout as it is, stderr in red, and the next stdout in the default colour", async () => {
    fake.deliver(EVENT, { type: "stdout", data: "out\r\n" });
    fake.deliver(EVENT, { type: "stderr", data: "err\r\n" });
    fake.deliver(EVENT, { type: "stdout", data: "back\r\n" });
    await flush();
    expect(rows()).toEqual(["out", "err", "back", ""]);
    expect([colourOf(0), colourOf(1), colourOf(2)]).toEqual(["default", RED, "default"]);
  });

  it("writes the output of one turn of the page in one piece, before a key typed after it", async () => {
    const write = vi.spyOn(term, "write");
    term.input("l");
    fake.deliver(EVENT, { type: "stdout", data: "one\r\n" });
    fake.deliver(EVENT, { type: "stderr", data: "two\r\n" });
    fake.deliver(EVENT, { type: "stdout", data: "three\r\n" });
    term.input("s");
    await flush();
    expect(rows()).toEqual(["one", "two", "three", "ls"]);
    expect(colourOf(1)).toBe(RED);
    fake.deliver(EVENT, { type: "stdout", data: "four\r\n" });
    fake.deliver(EVENT, { type: "stdout", data: "five\r\n" });
    await flush();
    expect(rows()).toEqual(["one", "two", "three", "four", "five", "ls"]);
    // The echo of each key, the output before "s", and the two later chunks together.
    expect(write.mock.calls.filter(([data]) => data !== "")).toHaveLength(4);
  });

  it("of a burst hands over only what the terminal can show, until the shell sends a sequence", async () => {
    const write = vi.spyOn(term, "write");
    const written = () => write.mock.calls.reduce((n, [data]) => n + String(data).length, 0);
    const burst = (from: number) => {
      for (let chunk = 0; chunk < 30; chunk++) {
        let data = "";
        for (let i = 0; i < 100; i++) data += `${from + chunk * 100 + i}\r\n`;
        fake.deliver(EVENT, { type: "stdout", data });
      }
    };
    const all = () => {
      const out: string[] = [];
      for (let y = 0; y < term.buffer.active.length; y++)
        out.push(term.buffer.active.getLine(y)!.translateToString(true));
      return out;
    };
    burst(0);
    fake.deliver(EVENT, { type: "stderr", data: "warn\r\n" });
    await flush();
    // The history holds the last 1,000 rows and the screen the rest, as if all had been written.
    expect(all()).toHaveLength(1010);
    expect(all().slice(0, 2)).toEqual(["1992", "1993"]);
    expect(all().slice(-3)).toEqual(["2999", "warn", ""]);
    expect(colourOf(all().length - 2)).toBe(RED);
    expect(written()).toBeLessThan(8000);

    // A clear of the screen from the shell: from then on the terminal gets every byte.
    fake.deliver(EVENT, { type: "stdout", data: "\x1b[2J" });
    write.mockClear();
    burst(3000);
    await flush();
    expect(written()).toBeGreaterThan(3000 * 5);
    expect(all().slice(-2)).toEqual(["5999", ""]);
  });

  it.each([
    [{ type: "exit", code: 0, success: true }, "[Process exited with code 0]", GREEN],
    [{ type: "exit", code: 1, success: false }, "[Process exited with code 1]", RED],
    [{ type: "error", message: "Process error: gone" }, "[Error: Process error: gone]", RED],
  ])("ends with a coloured last line for %o", async (payload, line, colour) => {
    fake.deliver(EVENT, payload);
    await flush();
    expect(rows()).toEqual([line, ""]);
    expect(colourOf(0)).toBe(colour);
  });

  it("after the last line echoes nothing, and a line sent then is refused and logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.on("send_terminal_input", (args) => {
      throw `No active process found for session: ${String(args.sessionId)}`;
    });
    term.input("ex");
    fake.deliver(EVENT, { type: "exit", code: 0, success: true });
    term.input("it\r");
    await flush();
    expect(rows()).toEqual(["[Process exited with code 0]", ""]);
    expect(sent()).toEqual([{ sessionId: SESSION, input: "exit\n" }]);
    expect(error).toHaveBeenCalledWith(
      "Failed to send input to terminal:",
      `No active process found for session: ${SESSION}`,
    );
    // Output that arrives after the last line is still written.
    fake.deliver(EVENT, { type: "stdout", data: "late\r\n" });
    await flush();
    expect(rows()).toEqual(["[Process exited with code 0]", "late", ""]);
  });

  it("once disconnected writes no output and sends nothing", async () => {
    disconnect();
    fake.deliver(EVENT, { type: "stdout", data: "after\r\n" });
    term.input("ls\r");
    await flush();
    expect(rows()).toEqual([""]);
    expect(sent()).toEqual([]);
  });

  it("opens links with the opener and logs a refusal", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.on("plugin:opener|open_url", () => null);
    await openTerminalLink("https://example.org/a?b=1");
    expect(fake.callsOf("plugin:opener|open_url")).toEqual([{ url: "https://example.org/a?b=1" }]);
    fake.on("plugin:opener|open_url", () => {
      throw "Not allowed: ftp://x";
    });
    await openTerminalLink("ftp://x");
    expect(error).toHaveBeenCalledWith("Failed to open link:", "Not allowed: ftp://x");
  });

  it.each([
    ["", 4, [""]],
    ["ab\ncd", 4, ["ab\ncd"]],
    ["abcd\nef\ngh\nij", 4, ["abcd\n", "ef\ngh\n", "ij"]],
    ["abc\ndefghij\nk\n", 4, ["abc\n", "defghij\n", "k\n"]],
    ["abcdefgh", 4, ["abcdefgh"]],
  ])("cuts %j after line feeds into pieces of at least %i", (text, size, pieces) => {
    expect(writePieces(text, size)).toEqual(pieces);
  });
});
