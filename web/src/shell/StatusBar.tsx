/** The status bar: where the document lives, the message, page width, print margin and counts. */
import { measureLabel, measureSliderMax, measureToSlider, type Measure } from "./measure";
import { marginLabel } from "../print/print-margin";
import type { TabMode } from "./store";

/** What the layout shows in the status bar. */
export interface StatusBarProps {
  path: string;
  words: number;
  mode: TabMode | null;
  dirty: boolean;
  stored: boolean;
  toast: string | null;
  measure: Measure;
  onMeasure(position: number): void;
  onMeasureReset(): void;
  printMargin: number;
  onPrintMargin(value: number): void;
  onPrintMarginReset(): void;
}

function saveState(dirty: boolean, stored: boolean): string | null {
  if (dirty) return "Unsaved";
  return stored ? "Saved" : null;
}

const modeLabels: Readonly<Record<TabMode, string>> = { source: "Markdown", rich: "Formatted" };

/** The bar along the bottom of the window. */
export function StatusBar(props: StatusBarProps) {
  const state = saveState(props.dirty, props.stored);
  const width = measureLabel(props.measure);
  const margin = marginLabel(props.printMargin);
  return (
    <footer className="statusbar" data-testid="statusbar">
      <span className="pathlabel" title={props.path}>
        {props.path}
      </span>
      <span className="toast" role="status" aria-live="polite">
        {props.toast ?? ""}
      </span>
      <label className="measure" title="Page width. Double-click to reset.">
        <span>Width</span>
        <input
          type="range"
          min={68}
          max={measureSliderMax}
          step={2}
          value={measureToSlider(props.measure)}
          aria-label={`Page width, ${width}`}
          aria-valuetext={width}
          data-testid="width-slider"
          onChange={(event) => props.onMeasure(Number(event.currentTarget.value))}
          onDoubleClick={props.onMeasureReset}
        />
        <span className="measure-value">{width}</span>
      </label>
      <label className="measure margin" title="Print margin on every side. Double-click to reset.">
        <span>Margin</span>
        <input
          type="range"
          min={8}
          max={32}
          step={2}
          value={props.printMargin}
          aria-label={`Print margin, ${margin}`}
          aria-valuetext={margin}
          data-testid="margin-slider"
          onChange={(event) => props.onPrintMargin(Number(event.currentTarget.value))}
          onDoubleClick={props.onPrintMarginReset}
        />
        <span className="measure-value">{margin}</span>
      </label>
      <span className="status-meta">
        {state ? <span>{state}</span> : null}
        {props.mode ? <span>{modeLabels[props.mode]}</span> : null}
        <span>{props.words === 1 ? "1 word" : `${props.words} words`}</span>
      </span>
    </footer>
  );
}
