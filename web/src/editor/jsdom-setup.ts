// jsdom lacks the layout interfaces the formatted editor's widgets call; these
// stand-ins answer "nothing visible" so editors can start in unit tests.
if (typeof window !== "undefined") {
  if (!("IntersectionObserver" in window)) {
    class NoIntersections {
      observe() {}
      unobserve() {}
      disconnect() {}
      takeRecords() {
        return [];
      }
    }
    Object.assign(window, { IntersectionObserver: NoIntersections });
  }
  const emptyRect = () => ({ x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON() {} });
  const emptyList = () => Object.assign([], { item: () => null });
  for (const proto of [Range.prototype, Element.prototype] as unknown as Record<string, unknown>[]) {
    proto.getClientRects ??= emptyList;
    proto.getBoundingClientRect ??= emptyRect;
  }
  document.elementFromPoint ??= () => null;
}
