/**
 * Pasting a picture inserts it as an image block. A copied picture usually comes
 * with an HTML form of itself, which the editor's clipboard handling would paste
 * instead (a link to wherever it was copied from); the picture's own bytes win.
 */
import type { EditorView } from "@milkdown/kit/prose/view";
import { readFileAsDataUrl } from "./images";

/** The image files of a clipboard. */
function pictures(data: DataTransfer | null): File[] {
  return [...(data?.files ?? [])].filter((file) => file.type.startsWith("image/"));
}

/** A paste handler for the editor view: takes pastes that hold image files, leaves every other paste alone. */
export function pastePictures(view: EditorView, event: ClipboardEvent): boolean {
  const files = pictures(event.clipboardData);
  const type = view.state.schema.nodes["image-block"];
  if (files.length === 0 || !type) return false;
  Promise.all(files.map(readFileAsDataUrl)).then(
    (addresses) => {
      if (view.isDestroyed) return;
      let tr = view.state.tr;
      for (const src of addresses) tr = tr.replaceSelectionWith(type.create({ src }));
      view.dispatch(tr.scrollIntoView());
    },
    () => {
      // A picture that cannot be read is not pasted; nothing else to do.
    },
  );
  return true;
}
