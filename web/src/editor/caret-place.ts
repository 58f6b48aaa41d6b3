/**
 * Where the user left a document, so that the next view of it (the other
 * view, a new theme, the tab shown again) opens with the caret on the same
 * text and that text where it stood on screen.
 */

/** The selection as offsets into the tab's stored text, and how far below the top of the view the caret stood. */
export interface CaretPlace {
  anchor: number;
  head: number;
  /** Pixels from the visible top of the scrolling area to the caret's line; null when the caret was out of view. */
  top: number | null;
}

/** The places of tabs whose view is gone, until a view of the same tab takes them up. */
export class PlaceBook {
  private readonly places = new Map<string, CaretPlace>();

  /** Notes where the user left the tab `tabId`. */
  keep(tabId: string, place: CaretPlace): void {
    this.places.set(tabId, place);
  }

  /** Where the user left the tab `tabId`, if anywhere. */
  placeOf(tabId: string): CaretPlace | null {
    return this.places.get(tabId) ?? null;
  }

  /** Drops the places of tabs that are no longer open. */
  keepOnly(tabIds: ReadonlySet<string>): void {
    for (const id of this.places.keys()) if (!tabIds.has(id)) this.places.delete(id);
  }
}

/** The nearest ancestor of `element` (or itself) that scrolls vertically. */
export function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let node: HTMLElement | null = element; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if (overflow === "auto" || overflow === "scroll") return node;
  }
  return null;
}

/** How far below the visible top of `scroller` a line at viewport height `y` stands, or null when out of view. */
export function topInView(scroller: HTMLElement, y: number): number | null {
  const top = y - scroller.getBoundingClientRect().top;
  return top >= 0 && top < scroller.clientHeight ? top : null;
}

/** Scrolls `scroller` so that a line now at viewport height `y` stands `top` pixels below its visible top, or in the middle without one. */
export function bringLineTo(scroller: HTMLElement, y: number, top: number | null): void {
  const wanted = top !== null && top >= 0 && top < scroller.clientHeight ? top : scroller.clientHeight / 3;
  scroller.scrollTop += y - scroller.getBoundingClientRect().top - wanted;
}
