// The small dotted path that validation rules use to name a value inside a JSON answer.

/** A value as JSON.parse gives it. */
export type JsonValue =
  null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

const NAMED_INDEX = /^([A-Za-z0-9_]+)\[(\d+)\]$/;
const BARE_INDEX = /^\[(\d+)\]$/;
const PLAIN_INDEX = /^(0|[1-9]\d*)$/;

function member(current: JsonValue, name: string): JsonValue | undefined {
  if (Array.isArray(current)) {
    if (PLAIN_INDEX.test(name)) return current[Number(name)];
    return name === "length" ? current.length : undefined;
  }
  if (typeof current === "string") {
    if (PLAIN_INDEX.test(name)) return current[Number(name)];
    return name === "length" ? current.length : undefined;
  }
  if (current !== null && typeof current === "object") {
    return Object.hasOwn(current, name) ? current[name] : undefined;
  }
  return undefined;
}

function element(current: JsonValue | undefined, index: string): JsonValue | undefined {
  return Array.isArray(current) ? current[Number(index)] : undefined;
}

function step(current: JsonValue, segment: string): JsonValue | undefined {
  const named = NAMED_INDEX.exec(segment);
  if (named) return element(member(current, named[1]), named[2]);
  const bare = BARE_INDEX.exec(segment);
  if (bare) return element(current, bare[1]);
  return member(current, segment);
}

/**
 * The value the path names, or undefined. Segments are cut at every "." with no escape; each reads
 * a member, `name[i]`, `[i]`, an array or text position, or "length".
 */
export function getValueByPath(document: JsonValue, path: string): JsonValue | undefined {
  if (path === "") return undefined;
  let current: JsonValue | undefined = document;
  for (const segment of path.split(".")) {
    if (current === null) {
      console.error(
        "Error parsing JSON path:",
        new TypeError(`Cannot read properties of null (reading '${segment}')`),
      );
      return undefined;
    }
    current = step(current, segment);
    if (current === undefined) return undefined;
  }
  return current;
}

/**
 * The text a found value is compared as: texts unquoted, numbers in their shortest round-trip
 * form, arrays joined by "," with null elements empty, objects "[object Object]", nothing
 * "undefined". That is exactly JavaScript's own conversion of a value to text.
 */
export function valueText(value: JsonValue | undefined): string {
  return String(value);
}
