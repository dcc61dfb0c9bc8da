// The check time is kept as fourteen local digits: year, month, day, hour, minute, second.

function two(n: number): string {
  return String(n).padStart(2, "0");
}

export function updateCheckStamp(at: Date): string {
  return (
    String(at.getFullYear()).padStart(4, "0") +
    two(at.getMonth() + 1) +
    two(at.getDate()) +
    two(at.getHours()) +
    two(at.getMinutes()) +
    two(at.getSeconds())
  );
}

/** Whether the stamp names today's local date; an absent or empty stamp never does. */
export function checkedToday(stamp: string | null | undefined, now: Date): boolean {
  if (!stamp) return false;
  const year = parseInt(stamp.slice(0, 4), 10);
  const month = parseInt(stamp.slice(4, 6), 10);
  const day = parseInt(stamp.slice(6, 8), 10);
  return year === now.getFullYear() && month === now.getMonth() + 1 && day === now.getDate();
}

/** The stamp in the page's local date-and-time format, or "Never". */
export function formatUpdateCheck(stamp: string | null | undefined): string {
  if (!stamp) return "Never";
  const part = (from: number, to: number) => parseInt(stamp.slice(from, to), 10);
  const date = new Date(
    part(0, 4),
    part(4, 6) - 1,
    part(6, 8),
    part(8, 10),
    part(10, 12),
    part(12, 14),
  );
  return date.toLocaleString();
}
