/**
 * Edits that fields inside the formatted editor (a diagram's source, an image
 * caption) hold before they commit them to the document, after a pause or when
 * the field is left. A save, a close and the editor's tear-down commit them
 * first, so text typed there a moment before is never lost.
 */

const held = new Set<() => void>();

/** Holds a field's pending commit until it runs or the returned release is called. */
export function holdEdit(commit: () => void): () => void {
  held.add(commit);
  return () => {
    held.delete(commit);
  };
}

/**
 * Runs every held commit once, in the order they were held, and then those the
 * commits held themselves (a field's commit changes the document, whose new
 * text the editor holds until it hands it to the store).
 */
export function commitHeldEdits(): void {
  // A few rounds at most: a commit that held itself again would never end.
  for (let round = 0; round < 4 && held.size > 0; round += 1) {
    for (const commit of [...held]) {
      held.delete(commit);
      try {
        commit();
      } catch {
        // An editor already gone has nothing left to commit into.
      }
    }
  }
}

/**
 * Holds the edits of the image blocks' caption fields, which commit a second
 * after the last key or on blur; the held commit is that blur. Returns the
 * function that stops watching.
 */
export function holdCaptionEdits(root: HTMLElement): () => void {
  const releases = new Map<HTMLInputElement, () => void>();
  const onInput = (event: Event) => {
    const field = event.target;
    if (!(field instanceof HTMLInputElement) || !field.classList.contains("caption-input") || releases.has(field)) return;
    releases.set(field, holdEdit(() => field.dispatchEvent(new FocusEvent("blur"))));
  };
  const onBlur = (event: Event) => {
    const field = event.target as HTMLInputElement;
    releases.get(field)?.();
    releases.delete(field);
  };
  root.addEventListener("input", onInput, true);
  root.addEventListener("blur", onBlur, true);
  return () => {
    root.removeEventListener("input", onInput, true);
    root.removeEventListener("blur", onBlur, true);
    for (const release of releases.values()) release();
    releases.clear();
  };
}
