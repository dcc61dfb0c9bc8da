// A promise nobody awaits or catches: the lint run must report it.
export function save(write: () => Promise<void>): void {
  write();
}
