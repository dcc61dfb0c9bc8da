import { mount } from "@vue/test-utils";
import { describe, expect, it, vi } from "vitest";
import { defineComponent, h } from "vue";
import { NOTIFY_KEY } from "./provided";
import { injectNotify, type Notify } from "./notify";

describe("injectNotify", () => {
  function found(provided?: Notify): Notify | undefined {
    let seen: Notify | undefined;
    const Child = defineComponent({
      setup: () => {
        seen = injectNotify();
        return () => h("i");
      },
    });
    mount(
      defineComponent({
        provide: provided ? { [NOTIFY_KEY]: provided } : {},
        render: () => h(Child),
      }),
    );
    return seen;
  }

  it("finds the frame's notice service under its key, and nothing without a frame", () => {
    const notify = vi.fn();
    expect(found(notify)).toBe(notify);
    expect(found()).toBeUndefined();
    expect(injectNotify()).toBeUndefined();
  });
});
