import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { DOWNLOAD_ANSWER_MS, downloadText } from "./download";

describe("downloadText", () => {
  let fake: FakeBridge;
  let clicked: { name: string; href: string }[];
  let blobs: Map<string, Blob>;
  let revoked: string[];

  beforeEach(() => {
    fake = installFakeBridge();
    clicked = [];
    blobs = new Map();
    revoked = [];
    let n = 0;
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      const url = `blob:tessaline://localhost/${++n}`;
      blobs.set(url, blob as Blob);
      return url;
    });
    vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push({ name: this.download, href: this.href });
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    removeFakeBridge();
  });

  it("offers the text as a named file and resolves with the path the shell saved it to", async () => {
    const saved = downloadText('{"a": 1}', "workspace-a.json", "application/json");
    await vi.waitFor(() => expect(clicked).toHaveLength(1));
    expect(clicked[0].name).toBe("workspace-a.json");
    const blob = blobs.get(clicked[0].href)!;
    expect(blob.type).toBe("application/json");
    expect(await blob.text()).toBe('{"a": 1}');
    // The data stays readable until the shell has answered.
    expect(revoked).toEqual([]);
    fake.deliver("download-finished", "/home/u/Downloads/workspace-a (1).json");
    await expect(saved).resolves.toBe("/home/u/Downloads/workspace-a (1).json");
    expect(revoked).toEqual([clicked[0].href]);
    expect(document.querySelector("a[download]")).toBeNull();
  });

  it("rejects with the shell's error text and answers each download in turn", async () => {
    const first = downloadText("1", "one.json", "application/json");
    const second = downloadText("2", "two.json", "application/json");
    await vi.waitFor(() => expect(clicked).toHaveLength(1));
    fake.deliver("download-failed", "Permission denied");
    await expect(first).rejects.toBe("Permission denied");
    await vi.waitFor(() => expect(clicked.map((c) => c.name)).toEqual(["one.json", "two.json"]));
    fake.deliver("download-finished", "/home/u/two.json");
    await expect(second).resolves.toBe("/home/u/two.json");
    // Answers after the end belong to nobody.
    fake.deliver("download-failed", "late");
  });

  it("gives up on a download that is never answered and lets the next one run", async () => {
    vi.useFakeTimers();
    const lost = downloadText("1", "one.json", "application/json");
    const failure = expect(lost).rejects.toBe("The download did not finish");
    await vi.waitFor(() => expect(clicked).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(DOWNLOAD_ANSWER_MS);
    await failure;
    const next = downloadText("2", "two.json", "application/json");
    await vi.waitFor(() => expect(clicked).toHaveLength(2));
    fake.deliver("download-finished", "/home/u/two.json");
    await expect(next).resolves.toBe("/home/u/two.json");
  });
});
