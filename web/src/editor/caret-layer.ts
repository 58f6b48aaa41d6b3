/** The class of the layer beside the formatted editor's editable element that holds its drawn caret. */
export const caretLayerClass = "drawn-caret-layer";
