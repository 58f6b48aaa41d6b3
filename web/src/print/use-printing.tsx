/**
 * The layout's printing state in one hook: the print margin, the paper and
 * orientation of the last submitted job, the page-layout rules they give,
 * the print dialog and the print flow that opens it.
 */
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import type { TabMode } from "../shell/store";
import { applyPrintLayout, defaultPrintPageOptions, type PrintPageOptions } from "./page-layout";
import { PrintDialog } from "./PrintDialog";
import { usePrintFlow, type PrintTab } from "./print-flow";
import type { PrintJob } from "./print-job";
import { defaultPrintMargin, loadPrintMargin, storePrintMargin } from "./print-margin";
import "../styles/print.css";

/** What the layout needs for printing. */
export interface Printing {
  margin: number;
  changeMargin(value: number): void;
  resetMargin(): void;
  startPrint(): void;
  /** True while a print is under way, from its start to its end on paper. */
  busy: boolean;
  /** The print dialog while it is open, else null. */
  dialog: ReactElement | null;
}

/** Printing for the layout, fed with the active tab (null without one) and the store's mode switch. */
export function usePrinting(tab: PrintTab | null, setMode: (id: string, mode: TabMode) => void): Printing {
  const [margin, setMargin] = useState<number>(() => loadPrintMargin());
  const [options, setOptions] = useState<PrintPageOptions>(defaultPrintPageOptions);
  const [open, setOpen] = useState(false);
  // Set from the start of a print until its dialog has finished or been cancelled.
  const held = useRef(false);

  useEffect(() => applyPrintLayout(margin, options), [margin, options]);

  const changeMargin = useCallback((value: number) => {
    storePrintMargin(value);
    setMargin(value);
  }, []);
  const resetMargin = useCallback(() => changeMargin(defaultPrintMargin), [changeMargin]);

  const hooks = useMemo(
    () => ({
      hold: () => {
        held.current = true;
      },
      open: () => setOpen(true),
      isOpen: () => held.current,
    }),
    [],
  );
  const { startPrint, busy, jobSubmitted, nativePrintStarted } = usePrintFlow(tab, setMode, hooks);

  const close = useCallback(() => {
    held.current = false;
    setOpen(false);
  }, []);
  const finish = useCallback(
    (native: boolean) => {
      if (native) nativePrintStarted();
      close();
    },
    [close, nativePrintStarted],
  );
  const cancel = useCallback(() => {
    close();
    window.dispatchEvent(new Event("afterprint"));
  }, [close]);
  // The rules are written at once, because printing follows before the next render.
  const print = useCallback(
    (job: PrintJob) => {
      jobSubmitted();
      const next = { paper: job.paper, orientation: job.orientation };
      applyPrintLayout(margin, next);
      setOptions(next);
    },
    [margin, jobSubmitted],
  );

  const dialog = open ? (
    <PrintDialog margin={margin} onMargin={changeMargin} onCancel={cancel} onPrint={print} onFinished={finish} />
  ) : null;
  return { margin, changeMargin, resetMargin, startPrint, busy, dialog };
}
