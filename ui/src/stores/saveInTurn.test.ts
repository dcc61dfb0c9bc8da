import { describe, expect, it } from "vitest";
import { saveInTurn } from "./saveInTurn";

/** A save whose every call waits until the test ends it. */
function heldSaves() {
  const calls: { value: string; end(error?: string): void }[] = [];
  const save = (value: string) =>
    new Promise<void>((resolve, reject) => {
      calls.push({ value, end: (error) => (error ? reject(new Error(error)) : resolve()) });
    });
  return { calls, save: saveInTurn(save) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("saves in turn", () => {
  it("saves asked for during a save go as one after it, with the latest value", async () => {
    const { calls, save } = heldSaves();
    const done: string[] = [];
    const ask = (key: string, value: string) =>
      save(key, value).then(
        () => done.push(value),
        (e: Error) => done.push(`${value}: ${e.message}`),
      );
    const asked = [ask("a", "a1"), ask("a", "a2"), ask("b", "b1"), ask("a", "a3")];
    await settle();
    expect(calls.map((c) => c.value)).toEqual(["a1", "b1"]);
    calls[0].end();
    await settle();
    expect(calls.map((c) => c.value)).toEqual(["a1", "b1", "a3"]);
    expect(done).toEqual(["a1"]);
    calls[2].end("disk full");
    calls[1].end();
    await Promise.all(asked);
    expect(done.sort()).toEqual(["a1", "a2: disk full", "a3: disk full", "b1"]);
    // Nothing under way: the next save starts at once.
    void ask("a", "a4");
    await settle();
    expect(calls.map((c) => c.value)).toEqual(["a1", "b1", "a3", "a4"]);
  });

  it("a failed save does not stop the saves asked for during it", async () => {
    const { calls, save } = heldSaves();
    const first = save("a", "a1").catch((e: Error) => e.message);
    const second = save("a", "a2");
    await settle();
    calls[0].end("denied");
    await settle();
    expect(calls.map((c) => c.value)).toEqual(["a1", "a2"]);
    calls[1].end();
    expect(await first).toBe("denied");
    await expect(second).resolves.toBeUndefined();
  });
});
