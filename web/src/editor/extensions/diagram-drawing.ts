/** The diagram library's side of diagram drawing, run inside the drawing frame (see diagram-frame.ts). */
import mermaid from "mermaid";
import type { DiagramDrawing, DrawingWindow } from "./diagram-frame";

const drawDiagram: DiagramDrawing = async ({ id, text, theme }) => {
  try {
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: "strict",
      theme,
      fontFamily: '"Segoe UI", sans-serif',
      suppressErrorRendering: true,
      flowchart: { htmlLabels: false, useMaxWidth: true },
    });
    await mermaid.parse(text);
    // Mermaid measures the diagram in the element it draws in, and empties it first: one each.
    const area = document.createElement("div");
    document.body.append(area);
    try {
      const { svg } = await mermaid.render(id, text, area);
      return { svg };
    } finally {
      area.remove();
    }
  } catch (failure) {
    // An error object does not cross into the editor's page as one; its message does.
    return { error: failure instanceof Error ? failure.message : null };
  }
};

(window as DrawingWindow).drawDiagram = drawDiagram;
