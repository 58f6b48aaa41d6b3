/**
 * The program's own print dialog: printer, copies, layout, pages and margin,
 * with a preview of the sheet. On submit it hands the checked job to the
 * native print command, or to the web view's own printing in a browser.
 */
import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type FormEvent } from "react";
import { invokeCommand, isDesktopShell, isMacPlatform } from "../platform/desktop";
import { useFocusReturn } from "../shell/focus-return";
import { paperSizeMm, previewSheet } from "./page-layout";
import {
  checkPageList,
  defaultPrintJob,
  isWebPrintFallback,
  normalizePaper,
  normalizePrintJob,
  pagesPerSideOptions,
  printErrorText,
  type PrinterInfo,
  type PrintJob,
} from "./print-job";
import { clampMargin, defaultPrintMargin, marginLabel } from "./print-margin";
import "./print-dialog.css";

/** What the layout gives the dialog. */
export interface PrintDialogProps {
  margin: number;
  onMargin(margin: number): void;
  onCancel(): void;
  onPrint(job: PrintJob): void;
  /** Called once the job is handed on, with true when the native print took it. */
  onFinished(native: boolean): void;
}

const pageNumberNote = "Page numbers print at the bottom right. The date, title, and address are left off.";

/** The note under the fields, which says what happens next on this host. */
export function printNoteText(desktop: boolean, mac: boolean): string {
  if (desktop && mac) {
    return "The Mac print dialog opens next with these choices. Color or black and white is chosen there. A Mac prints without the page number, date, title, and address.";
  }
  return desktop ? pageNumberNote : `${pageNumberNote} The next dialog chooses the printer and copies.`;
}

/** Keeps only well-formed entries of a printer-list answer. */
function printerEntries(answer: unknown): PrinterInfo[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (entry): entry is PrinterInfo => typeof entry?.name === "string" && typeof entry?.default === "boolean",
  );
}

/**
 * Sets the document for paper: code and math blocks as their printed copies, then the measures
 * taken on the blocks against `job`'s paper at `margin` (how far headings reach, which tables
 * are too wide for the column). Loaded on demand with the editor's code.
 */
async function blocksOnPaper(job: PrintJob, margin: number): Promise<void> {
  const [{ prepareBlocksForPaper }, { keepHeadingsWithNext }, { fitTablesToPaper, printableLengthPx }] = await Promise.all([
    import("../editor/paper-blocks"),
    import("../editor/paper-headings"),
    import("../editor/paper-tables"),
  ]);
  await prepareBlocksForPaper();
  const paper = paperSizeMm[job.paper];
  const [across, down] = job.orientation === "landscape" ? [paper.height, paper.width] : [paper.width, paper.height];
  keepHeadingsWithNext(printableLengthPx(down, clampMargin(margin)));
  fitTablesToPaper(printableLengthPx(across, clampMargin(margin)));
}

/** Prepares the document for a native print, diagrams in the paper palette last; resolves with their undo. */
async function documentOnPaper(job: PrintJob, margin: number): Promise<() => void> {
  const { prepareDiagramPaper } = await import("../editor/extensions/diagram");
  await blocksOnPaper(job, margin);
  return prepareDiagramPaper();
}

const focusable = "button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled)";

/** A whole-number field's text as the job reads it: an emptied field counts as the fallback. */
function fieldNumber(text: string, fallback: number): number {
  return text.trim() === "" ? fallback : Number(text);
}

/** A labelled select of the field grid. */
function SelectField(props: {
  label: string;
  testId: string;
  value: string;
  choices: readonly (readonly [string, string])[];
  disabled: boolean;
  onChange(value: string): void;
}) {
  return (
    <label className="print-field">
      <span>{props.label}</span>
      <select
        value={props.value}
        disabled={props.disabled}
        data-testid={props.testId}
        onChange={(event) => props.onChange(event.currentTarget.value)}
      >
        {props.choices.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

const colorChoices = [
  ["color", "Color"],
  ["grayscale", "Grayscale"],
] as const;
const sidesChoices = [
  ["one-sided", "One side"],
  ["long-edge", "Both sides, long edge"],
  ["short-edge", "Both sides, short edge"],
] as const;
const paperChoices = [
  ["default", "Printer default"],
  ["letter", "Letter"],
  ["a4", "A4"],
  ["legal", "Legal"],
] as const;
const pagesPerSideChoices = pagesPerSideOptions.map((count) => [String(count), String(count)] as const);

/** The print dialog. */
export function PrintDialog({ margin, onMargin, onCancel, onPrint, onFinished }: PrintDialogProps) {
  const desktop = isDesktopShell();
  const [job, setJob] = useState<PrintJob>(defaultPrintJob);
  const [copiesText, setCopiesText] = useState("1");
  const [scaleText, setScaleText] = useState("100");
  const [pagesMode, setPagesMode] = useState<"all" | "range">("all");
  const [printers, setPrinters] = useState<PrinterInfo[]>([]);
  const [printersReady, setPrintersReady] = useState(!desktop);
  const [listError, setListError] = useState("");
  const [submitError, setSubmitError] = useState("");
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const dialog = useRef<HTMLDivElement>(null);
  const titleId = useId();

  // The printer list is asked for once; an answer after the dialog closed changes nothing.
  useEffect(() => {
    if (!desktop) return;
    let current = true;
    invokeCommand("list_printers")
      .then((answer) => {
        if (!current) return;
        const entries = printerEntries(answer);
        setPrinters(entries);
        const chosen = entries.find((entry) => entry.default) ?? entries[0];
        if (chosen) setJob((previous) => (previous.printer ? previous : { ...previous, printer: chosen.name }));
      })
      .catch((error: unknown) => {
        if (current) setListError(printErrorText(error));
      })
      .finally(() => {
        if (current) setPrintersReady(true);
      });
    return () => {
      current = false;
    };
  }, [desktop]);

  // Cancelled or handed on, the dialog gives the focus back where it stood, before it takes it below.
  useFocusReturn(dialog);

  // The first enabled control takes the focus on opening and again once the printers are known.
  // Layout effects here and for the keys below: the dialog answers the keyboard from the moment it
  // is in the page, not only after a later task, which a busy page can hold back.
  useLayoutEffect(() => {
    dialog.current?.querySelector<HTMLElement>(focusable)?.focus();
  }, [printersReady]);

  const cancel = useCallback(() => {
    if (!busyRef.current) onCancel();
  }, [onCancel]);

  // Escape cancels from anywhere; Tab and Shift+Tab go round inside the dialog.
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        if (busyRef.current) return;
        event.preventDefault();
        event.stopPropagation();
        onCancel();
        return;
      }
      if (event.key !== "Tab" || !dialog.current) return;
      const controls = Array.from(dialog.current.querySelectorAll<HTMLElement>(focusable));
      const active = document.activeElement;
      const inside = active instanceof Node && dialog.current.contains(active);
      if (controls.length === 0) {
        event.preventDefault();
        return;
      }
      const first = controls[0];
      const last = controls[controls.length - 1];
      if (event.shiftKey && (!inside || active === first)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (!inside || active === last)) {
        event.preventDefault();
        first.focus();
      }
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [onCancel]);

  const change = (patch: Partial<PrintJob>) => {
    setJob((previous) => ({ ...previous, ...patch }));
    setSubmitError("");
  };

  const setBusyState = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
  };

  const printInPage = () => {
    onFinished(false);
    window.print();
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busyRef.current) return;
    const range = pagesMode === "range";
    const pages = range ? job.pages : "";
    const message = checkPageList(pages, range);
    if (message) {
      setSubmitError(message);
      return;
    }
    const normalized = normalizePrintJob({ ...job, pages });
    setBusyState(true);
    setSubmitError("");
    onPrint(normalized);
    if (!desktop) {
      // The browser's own printing draws copies too at beforeprint, but with no time to load a code block's language.
      await blocksOnPaper(normalized, margin).catch(() => {});
      printInPage();
      return;
    }
    // WebKit prints the page as it stands, so dark-theme diagrams are redrawn for paper first on every desktop.
    let undo = () => {};
    try {
      undo = await documentOnPaper(normalized, margin);
      // WebKitGTK leaves the page's own @page margin out, so the sheet's margin travels with the job.
      await invokeCommand("print_document", { job: { ...normalized, margin: clampMargin(margin) } });
      onFinished(true);
    } catch (error) {
      undo();
      const text = printErrorText(error);
      if (isWebPrintFallback(text)) {
        printInPage();
        return;
      }
      setBusyState(false);
      setSubmitError(text);
    }
  };

  const sheet = previewSheet(job.paper, job.orientation, margin, job.pagesPerSide);
  const label = marginLabel(margin);
  const printerDisabled = !printersReady || busy;

  return (
    <div className="modal-backdrop print-backdrop" onMouseDown={cancel}>
      <div
        ref={dialog}
        className="modal print-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-testid="print-dialog"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <form onSubmit={submit}>
          <h2 id={titleId}>Print</h2>
          <p>Choose where this note goes. Nothing is sent until you print.</p>
          <div className="print-layout">
            <div className="print-preview" aria-hidden="true">
              <div className="print-sheet" style={{ width: sheet.width, height: sheet.height }}>
                {sheet.pages.map((page, index) => (
                  <div
                    key={index}
                    className="print-sheet-cell"
                    style={{ left: `${page.left}%`, top: `${page.top}%`, width: `${page.width}%`, height: `${page.height}%` }}
                  >
                    <div className="print-sheet-page" style={{ inset: `${page.insetY}% ${page.insetX}%` }} />
                    <span className="print-sheet-number" style={{ fontSize: sheet.numberSize }}>
                      {index + 1}
                    </span>
                  </div>
                ))}
              </div>
              <span>Layout</span>
            </div>
            <div className="print-grid">
              <label className="print-field wide">
                <span>Printer</span>
                <select
                  value={job.printer}
                  disabled={printerDisabled}
                  data-testid="print-printer"
                  onChange={(event) => change({ printer: event.currentTarget.value })}
                >
                  {!printersReady ? (
                    <option value={job.printer}>Looking up printers…</option>
                  ) : printers.length === 0 ? (
                    <option value="">Default printer</option>
                  ) : (
                    printers.map((printer, index) => (
                      <option key={`${index}:${printer.name}`} value={printer.name}>
                        {printer.default ? `${printer.name} (default)` : printer.name}
                      </option>
                    ))
                  )}
                </select>
              </label>
              <div className="print-field">
                <label htmlFor={`${titleId}-copies`}>Copies</label>
                <div className="print-copies">
                  <input
                    id={`${titleId}-copies`}
                    type="number"
                    min={1}
                    max={99}
                    value={copiesText}
                    disabled={busy}
                    data-testid="print-copies"
                    onChange={(event) => {
                      setCopiesText(event.currentTarget.value);
                      change({ copies: fieldNumber(event.currentTarget.value, 1) });
                    }}
                  />
                  <label>
                    <input
                      type="checkbox"
                      checked={job.collate}
                      disabled={busy}
                      data-testid="print-collate"
                      onChange={(event) => change({ collate: event.currentTarget.checked })}
                    />
                    Collate
                  </label>
                </div>
              </div>
              <div className="print-field">
                <span id={`${titleId}-orientation`}>Orientation</span>
                <div className="print-segment" role="radiogroup" aria-labelledby={`${titleId}-orientation`}>
                  {(["portrait", "landscape"] as const).map((orientation) => (
                    <label key={orientation}>
                      <input
                        type="radio"
                        name={`${titleId}-orientation`}
                        value={orientation}
                        checked={job.orientation === orientation}
                        disabled={busy}
                        data-testid={`print-orientation-${orientation}`}
                        onChange={() => change({ orientation })}
                      />
                      <span>{orientation === "portrait" ? "Portrait" : "Landscape"}</span>
                    </label>
                  ))}
                </div>
              </div>
              <SelectField
                label="Color"
                testId="print-color"
                value={job.color}
                choices={colorChoices}
                disabled={busy}
                onChange={(value) => change({ color: value === "grayscale" ? "grayscale" : "color" })}
              />
              <SelectField
                label="Sides"
                testId="print-sides"
                value={job.sides}
                choices={sidesChoices}
                disabled={busy}
                onChange={(value) => change({ sides: value as PrintJob["sides"] })}
              />
              <SelectField
                label="Paper"
                testId="print-paper"
                value={job.paper}
                choices={paperChoices}
                disabled={busy}
                onChange={(value) => change({ paper: normalizePaper(value) })}
              />
              <div className="print-field">
                <label htmlFor={`${titleId}-scale`}>Scale</label>
                <div className="print-inline">
                  <input
                    id={`${titleId}-scale`}
                    type="number"
                    min={10}
                    max={200}
                    step={5}
                    value={scaleText}
                    disabled={busy}
                    data-testid="print-scale"
                    onChange={(event) => {
                      setScaleText(event.currentTarget.value);
                      change({ scale: fieldNumber(event.currentTarget.value, 100) });
                    }}
                  />
                  <span>%</span>
                </div>
              </div>
              <SelectField
                label="Pages per sheet"
                testId="print-pages-per-side"
                value={String(job.pagesPerSide)}
                choices={pagesPerSideChoices}
                disabled={busy}
                onChange={(value) => change({ pagesPerSide: Number(value) })}
              />
              <div className="print-field wide">
                <span>Pages</span>
                <div className="print-pages">
                  <label>
                    <input
                      type="radio"
                      name={`${titleId}-pages`}
                      checked={pagesMode === "all"}
                      disabled={busy}
                      data-testid="print-pages-all"
                      onChange={() => {
                        setPagesMode("all");
                        setSubmitError("");
                      }}
                    />
                    All
                  </label>
                  <label>
                    <input
                      type="radio"
                      name={`${titleId}-pages`}
                      checked={pagesMode === "range"}
                      disabled={busy}
                      data-testid="print-pages-range"
                      onChange={() => {
                        setPagesMode("range");
                        setSubmitError("");
                      }}
                    />
                    Pages
                  </label>
                  <input
                    type="text"
                    placeholder="1-3, 5"
                    autoComplete="off"
                    aria-label="Pages to print"
                    value={job.pages}
                    disabled={busy || pagesMode !== "range"}
                    data-testid="print-pages"
                    onChange={(event) => change({ pages: event.currentTarget.value })}
                  />
                </div>
              </div>
              <div className="print-field wide">
                <span>Margins</span>
                <div className="print-inline">
                  <input
                    type="range"
                    min={8}
                    max={32}
                    step={2}
                    value={margin}
                    aria-label={`Print margin, ${label}`}
                    disabled={busy}
                    data-testid="print-margin"
                    onChange={(event) => onMargin(Number(event.currentTarget.value))}
                    onDoubleClick={() => onMargin(defaultPrintMargin)}
                  />
                  <strong>{label}</strong>
                </div>
              </div>
            </div>
          </div>
          {listError ? <p className="print-error">{`${listError} The default printer is still available.`}</p> : null}
          {submitError ? (
            <p className="print-error" data-testid="print-error" role="alert">
              {submitError}
            </p>
          ) : null}
          <p className="print-note" data-testid="print-note">
            {printNoteText(desktop, isMacPlatform)}
          </p>
          <div className="modal-actions">
            <button type="button" className="button" disabled={busy} data-testid="print-cancel" onClick={cancel}>
              Cancel
            </button>
            <button type="submit" className="button primary" disabled={busy} data-testid="print-confirm">
              {busy ? "Printing…" : "Print"}
            </button>
          </div>
        </form>
      </div>
    </div>
  );
}
