/** The bound of a wait on code that loads on demand (a component split off, the terminal
 * emulator): the test run transforms it at its first load, which takes seconds on a busy machine. */
export const LOADED = { timeout: 10_000 };
