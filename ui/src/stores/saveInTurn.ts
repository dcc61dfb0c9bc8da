// Saves of one record, one at a time: saves asked for while one is under way go as a single save
// after it, carrying the latest value. Starting 200 monitors stores the same workspace 200 times
// at once; each save would send and write the whole workspace again.
export type SaveInTurn<T> = (key: string, value: T) => Promise<void>;

interface Turn<T> {
  latest: T;
  running: Promise<void>;
  next: Promise<void> | null;
}

export function saveInTurn<T>(save: (value: T) => Promise<void>): SaveInTurn<T> {
  const turns = new Map<string, Turn<T>>();

  function start(key: string, value: T): Promise<void> {
    const turn: Turn<T> = { latest: value, running: Promise.resolve(), next: null };
    turns.set(key, turn);
    turn.running = save(value).finally(() => {
      if (turns.get(key) === turn && turn.next === null) turns.delete(key);
    });
    return turn.running;
  }

  return (key, value) => {
    const turn = turns.get(key);
    if (!turn) return start(key, value);
    turn.latest = value;
    // Whatever became of the save under way, the later ones are still made.
    const after = () => {
      turns.delete(key);
      return start(key, turn.latest);
    };
    turn.next ??= turn.running.then(after, after);
    return turn.next;
  };
}
