/** A random version-4 UUID in lower-case hexadecimal. */
export function newId(): string {
  return crypto.randomUUID();
}

/** The current UTC time in the record form "1970-01-01T00:00:00.000Z". */
export function nowIso(): string {
  return new Date().toISOString();
}

/** Largest value of the records' unsigned 32-bit counters. */
export const U32_MAX = 4294967295;

export function addCapped(a: number, b: number): number {
  return Math.min(a + b, U32_MAX);
}

/**
 * A stored time as the pages hold it: a date when the text parses, else the original text, so a
 * record with an odd time still saves with what it had.
 */
export type StoredTime = Date | string;

export function toStoredTime(text: string): StoredTime {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date;
}
