import { createRoot } from "react-dom/client";
import "@fontsource/outfit/400.css";
import "@fontsource/outfit/500.css";
import "@fontsource/outfit/600.css";
import "@fontsource-variable/literata/index.css";
import "@fontsource/ibm-plex-mono/400.css";
import "./styles/app.css";
import "./styles/editor.css";
import { App } from "./shell/App";
import { startCaretBlink } from "./editor/caret-blink";
import { isDesktopShell } from "./platform/desktop";
import { loadRichEditor } from "./editor/LazyRichEditor";

// The window's reveal (colour, then show) needs the main thread free to take each
// answer; the first render would hold it, and the window stay hidden, for that long.
// A reveal that never settles delays the render by a moment at most.
const revealed = (window as { __PENRILL_REVEAL__?: Promise<unknown> }).__PENRILL_REVEAL__;
void Promise.race([revealed, new Promise((resolve) => setTimeout(resolve, 300))]).then(() => {
  const container = document.getElementById("root");
  if (container) createRoot(container).render(<App />);
});
startCaretBlink(document, { timesNativeCaret: isDesktopShell() });
// Fetch the formatted editor once the first frame is out, so opening it does not wait for the code.
requestAnimationFrame(() => setTimeout(() => void loadRichEditor().catch(() => {}), 0));
