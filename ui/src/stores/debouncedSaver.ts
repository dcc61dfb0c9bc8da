// Turns a stream of save requests into at most one save per interval, with a retry after failures.

export interface DebouncedSaverOptions {
  debounceMs: number;
  saveFn: () => Promise<void>;
  onError?: (error: Error) => void;
}

export const RETRY_DELAY_MS = 5000;

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error("Save failed");
}

export class DebouncedSaver {
  private saveTimer: ReturnType<typeof setTimeout> | null = null;
  private pendingSave = false;
  private lastSaveTime = 0;
  private isSaving = false;
  private running: Promise<void> | null = null;

  constructor(private readonly options: DebouncedSaverOptions) {}

  requestSave(): void {
    this.pendingSave = true;
    const elapsed = Date.now() - this.lastSaveTime;
    // The running save schedules the trailing one when it ends.
    if (this.isSaving) return;
    if (elapsed >= this.options.debounceMs) {
      void this.executeSave();
      return;
    }
    this.startTimer(this.options.debounceMs - elapsed);
  }

  executeSave(): Promise<void> {
    if (!this.pendingSave || this.isSaving) return Promise.resolve();
    const run = this.runSave();
    this.running = run;
    void run.finally(() => {
      if (this.running === run) this.running = null;
    });
    return run;
  }

  private async runSave(): Promise<void> {
    this.saveTimer = null;
    this.pendingSave = false;
    this.isSaving = true;
    this.lastSaveTime = Date.now();
    try {
      await this.options.saveFn();
    } catch (raw) {
      const error = asError(raw);
      console.error("Debounced save failed:", error);
      this.options.onError?.(error);
      this.pendingSave = true;
      this.startTimer(RETRY_DELAY_MS);
    } finally {
      this.isSaving = false;
    }
    this.scheduleTrailingSave();
  }

  /** Waits for a save under way (it may predate the last change), then writes what is pending. */
  async flush(): Promise<void> {
    while (this.running) await this.running;
    this.clearTimer();
    if (!this.pendingSave || this.isSaving) return;
    this.pendingSave = false;
    this.isSaving = true;
    this.lastSaveTime = Date.now();
    try {
      await this.options.saveFn();
    } catch (raw) {
      const error = asError(raw);
      console.error("Flush save failed:", error);
      this.options.onError?.(error);
      throw error;
    } finally {
      this.isSaving = false;
      this.scheduleTrailingSave();
    }
  }

  cancel(): void {
    this.clearTimer();
    this.pendingSave = false;
  }

  hasPendingSave(): boolean {
    return this.pendingSave;
  }

  isSavingNow(): boolean {
    return this.isSaving;
  }

  /** A change requested during a save is written afterwards, never left waiting for another request. */
  private scheduleTrailingSave(): void {
    if (!this.pendingSave || this.saveTimer !== null) return;
    const delay = this.lastSaveTime + this.options.debounceMs - Date.now();
    if (delay <= 0) void this.executeSave();
    else this.startTimer(delay);
  }

  private startTimer(delayMs: number): void {
    this.clearTimer();
    this.saveTimer = setTimeout(() => void this.executeSave(), delayMs);
  }

  private clearTimer(): void {
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = null;
  }
}
