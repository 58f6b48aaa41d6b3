import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "@fontsource/outfit/400.css";
import "@fontsource/outfit/600.css";
import "@fontsource-variable/literata/index.css";
import "@fontsource/ibm-plex-mono/400.css";
import "./styles/app.css";
import { productName } from "./shell/product";

function BootFrame() {
  return (
    <main className="boot-frame">
      <h1>{productName}</h1>
      <p>Markdown formats itself as you type.</p>
    </main>
  );
}

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <BootFrame />
    </StrictMode>,
  );
}
