/**
 * The hidden frame diagrams are drawn in. A diagram's style sheet added to the
 * editor's own page makes the engine restyle every element of it, seconds per
 * diagram in a long document; in a frame it restyles only the frame.
 */
import drawingScript from "./diagram-drawing?worker&url";

export interface DrawRequest {
  /** Element id of the drawn SVG, unique in the page. */
  id: string;
  text: string;
  theme: "default" | "dark";
}

/** The SVG markup, or the failure's message (null when what failed was not an error). */
export type DrawResult = { svg: string } | { error: string | null };

export type DiagramDrawing = (request: DrawRequest) => Promise<DrawResult>;

/** The frame's window once its script has run. */
export interface DrawingWindow extends Window {
  drawDiagram?: DiagramDrawing;
}

let frameLoad: Promise<DiagramDrawing> | null = null;

// Out of the page's flow and unseen, yet laid out: the library measures text as it draws, and a
// draw that runs while the page is laid out for paper (the print palette) must not add a page.
function openFrame(): Promise<DiagramDrawing> {
  return new Promise((resolve, reject) => {
    const frame = document.createElement("iframe");
    frame.setAttribute("aria-hidden", "true");
    frame.tabIndex = -1;
    frame.style.cssText =
      "position:fixed;left:0;top:0;width:100%;height:0;border:0;visibility:hidden;pointer-events:none";
    document.body.append(frame);
    const page = frame.contentDocument;
    const drawing = frame.contentWindow as DrawingWindow | null;
    if (!page || !drawing) {
      reject(new Error("The diagram drawing frame could not be made."));
      return;
    }
    page.open();
    page.write('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body></body></html>');
    page.close();
    const script = page.createElement("script");
    script.type = "module";
    script.src = new URL(drawingScript, document.baseURI).href;
    script.addEventListener("load", () => {
      if (drawing.drawDiagram) resolve(drawing.drawDiagram);
      else reject(new Error("The diagram library did not start."));
    });
    script.addEventListener("error", () => reject(new Error("The diagram library could not be loaded.")));
    page.head.append(script);
  });
}

/** Draws a diagram in the frame, made on the first call; a failed load is not retried. */
export async function drawInFrame(request: DrawRequest): Promise<DrawResult> {
  frameLoad ??= openFrame();
  const draw = await frameLoad;
  return draw(request);
}
