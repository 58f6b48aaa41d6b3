/** Style sheets that hold for one print only. */

/**
 * Puts the css that `measure` gives on the page as the sheet `id`, in place of an earlier one, until the
 * next `afterprint`; the earlier sheet goes before `measure` runs, and empty css puts nothing.
 */
export function styleForThisPrint(id: string, measure: () => string, doc: Document = document): void {
  doc.getElementById(id)?.remove();
  const css = measure();
  if (!css) return;
  const style = doc.createElement("style");
  style.id = id;
  style.textContent = css;
  doc.head.append(style);
  doc.defaultView?.addEventListener("afterprint", () => style.remove(), { once: true });
}
