/**
 * The Markdown tokenizer's batch of edits to its event list, in place of the
 * library's own (the bundle resolves "micromark-util-edit-map" here). The
 * library's version copies the whole list on every `consume`, and the document
 * tokenizer consumes once for every list, quotation or footnote it closes, so
 * opening a long document cost time that grew with the square of its length.
 * This one copies only from the first edit on, which for those closings is the
 * last few events.
 */
import type { Event } from "micromark-util-types";

type Change = [at: number, remove: number, add: Event[]];

/** Edits to a list of events, gathered and applied together by `consume`. */
export class EditMap {
  /** Changes by index, so that `add` finds an earlier change at the same place at once. */
  private readonly index = new Map<number, Change>();
  private readonly map: Change[] = [];

  /** Removes `remove` events at `at` and puts `add` there, after events added there before. */
  add(at: number, remove: number, add: Event[]): void {
    this.record(at, remove, add, false);
  }

  /** As `add`, but puts `add` before events added at `at` before. */
  addBefore(at: number, remove: number, add: Event[]): void {
    this.record(at, remove, add, true);
  }

  /** Applies every gathered change to `events` and forgets them. */
  consume(events: Event[]): void {
    if (this.map.length === 0) return;
    this.map.sort((a, b) => a[0] - b[0]);
    const first = this.map[0][0];
    const tail = events.slice(first);
    events.length = first;
    for (let i = 0; i < this.map.length; i++) {
      const [at, remove, add] = this.map[i];
      for (const event of add) events.push(event);
      const next = i + 1 < this.map.length ? this.map[i + 1][0] : first + tail.length;
      for (let k = at + remove; k < next; k++) events.push(tail[k - first]);
    }
    this.map.length = 0;
    this.index.clear();
  }

  private record(at: number, remove: number, add: Event[], before: boolean): void {
    if (remove === 0 && add.length === 0) return;
    const existing = this.index.get(at);
    if (existing) {
      existing[1] += remove;
      if (before) {
        add.push(...existing[2]);
        existing[2] = add;
      } else {
        existing[2].push(...add);
      }
      return;
    }
    const change: Change = [at, remove, add];
    this.map.push(change);
    this.index.set(at, change);
  }
}
