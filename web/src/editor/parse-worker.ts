/** Parses the pieces of a long text it is sent, one message each. */
import { parseMarkdown } from "./blank-lines";

self.onmessage = (event: MessageEvent<{ id: number; text: string }>) => {
  const { id, text } = event.data;
  self.postMessage({ id, tree: parseMarkdown(text) });
};
