import { flushPromises } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "@/testing/fakeBridge";
import { hasPreview, previewText, useFilePreview } from "./filePreview";

describe("file preview", () => {
  let fake: FakeBridge;
  beforeEach(() => (fake = installFakeBridge()));
  afterEach(() => removeFakeBridge());

  it.each([
    ["/home/u/deploy.sh", true],
    ["C:\\scripts\\RUN.BAT", true],
    ["build.Ps1", true],
    ["x.cmd", true],
    ["notes.sh.txt", false],
    ["sh", false],
    ["", false],
  ])("%s offers a preview: %s", (path, offered) => {
    expect(hasPreview(path)).toBe(offered);
  });

  it("marks an answer of the full length as possibly cut, counting UTF-16 units", () => {
    expect(previewText("a".repeat(1000))).toBe(`${"a".repeat(1000)}\n...`);
    expect(previewText("a".repeat(999))).toBe("a".repeat(999));
    expect(previewText("😀".repeat(500))).toBe(`${"😀".repeat(500)}\n...`);
  });

  it("asks for 1000 characters, shows errors after Error:, and drops an answer that comes late", async () => {
    let answer: (text: string) => void = () => {};
    fake.on("read_file_preview", () => new Promise<string>((resolve) => (answer = resolve)));
    const preview = useFilePreview();

    void preview.show("/tmp/a.sh");
    await flushPromises();
    expect(fake.callsOf("read_file_preview")).toEqual([{ path: "/tmp/a.sh", maxChars: 1000 }]);
    answer("echo hi");
    await flushPromises();
    expect(preview.text.value).toBe("echo hi");

    void preview.show("/tmp/a.sh");
    await flushPromises();
    preview.hide();
    answer("too late");
    await flushPromises();
    expect(preview.visible.value).toBe(false);
    expect(preview.text.value).toBe("");

    fake.on("read_file_preview", () => {
      throw "File not found: /tmp/gone.sh";
    });
    await preview.show("/tmp/gone.sh");
    expect(preview.text.value).toBe("Error: File not found: /tmp/gone.sh");
  });
});
