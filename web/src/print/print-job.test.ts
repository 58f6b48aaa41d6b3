import { describe, expect, test } from "vitest";
import {
  checkPageList,
  clampCopies,
  clampScale,
  defaultPrintJob,
  isWebPrintFallback,
  normalizePageList,
  normalizePrintJob,
  printErrorText,
  type PrintJob,
} from "./print-job";

const listMessage = "Enter pages like 1-3, 5.";
const startMessage = "Page numbers start at 1.";
const orderMessage = "A page range has to start at the lower page.";

describe("checkPageList", () => {
  test.each([
    ["", false, undefined],
    ["  ", false, undefined],
    ["All", false, undefined],
    [" ALL ", false, undefined],
    ["", true, listMessage],
    ["all", true, listMessage],
    ["1-3, 5", true, undefined],
    ["1 - 3,5", false, undefined],
    ["007", false, undefined],
    ["1,,2", false, listMessage],
    ["3-", false, listMessage],
    ["-5", false, listMessage],
    ["1--3", false, listMessage],
    [",1", false, listMessage],
    ["1 3", false, listMessage],
    ["a ll", false, listMessage],
    ["١", false, listMessage],
    ["0", false, startMessage],
    ["0-4", false, startMessage],
    ["3-0", false, startMessage],
    ["5-2", false, orderMessage],
    ["99999999999999999999-99999999999999999998", false, orderMessage],
    ["5-2, 0, x", false, orderMessage],
    ["x, 5-2", false, listMessage],
    ["1-3,0", false, startMessage],
  ])("%j (range demanded: %s) answers %j", (text, requireRange, expected) => {
    expect(checkPageList(text, requireRange)).toBe(expected);
  });
});

describe("normalizePageList", () => {
  test.each([
    ["", ""],
    [" All ", ""],
    ["1 - 3, 5, 7-7", "1-3,5,7"],
    ["3-3", "3"],
    ["007", "7"],
    ["0010-012", "10-12"],
    ["12345678901234567890", "12345678901234567890"],
    ["5-2", "5-2"],
    ["1, x y ,2", "1,x y,2"],
    ["1,,2", "1,,2"],
  ])("%j becomes %j", (text, expected) => {
    expect(normalizePageList(text)).toBe(expected);
  });
});

describe("clamps", () => {
  test.each([
    [0, 1, 10],
    [150, 99, 150],
    [2.5, 3, 10],
    [1.49, 1, 10],
    [5, 5, 10],
    [250, 99, 200],
    [-3, 1, 10],
    [Number.NaN, 1, 100],
    [Number.POSITIVE_INFINITY, 1, 100],
  ])("%d gives copies %d and scale %d", (value, copies, scale) => {
    expect(clampCopies(value)).toBe(copies);
    expect(clampScale(value)).toBe(scale);
  });

  test("a value that is not a number gives the defaults", () => {
    expect([clampCopies("7"), clampScale(null), clampCopies(undefined)]).toEqual([1, 100, 1]);
  });
});

describe("normalizePrintJob", () => {
  test("keeps the defaults as they are", () => {
    expect(normalizePrintJob(defaultPrintJob())).toEqual(defaultPrintJob());
    expect(defaultPrintJob()).not.toBe(defaultPrintJob());
  });

  test("clamps numbers, trims and cuts the printer, and normalises a good page list", () => {
    const job = normalizePrintJob({
      ...defaultPrintJob(),
      printer: `  ${"p".repeat(300)}  `,
      copies: 150,
      scale: 5,
      pagesPerSide: 3,
      pages: " 1 - 3, 5 ",
      collate: false,
    });
    expect(job.printer).toBe("p".repeat(220));
    expect([job.copies, job.scale, job.pagesPerSide, job.pages, job.collate]).toEqual([99, 10, 1, "1-3,5", false]);
  });

  test("cuts a printer name by characters, never inside one", () => {
    expect(normalizePrintJob({ ...defaultPrintJob(), printer: "😀".repeat(221) }).printer).toBe("😀".repeat(220));
  });

  test.each([
    ["orientation", "Landscape", "portrait"],
    ["orientation", "landscape", "landscape"],
    ["color", "grayscale", "grayscale"],
    ["color", "Grayscale", "color"],
    ["sides", "long-edge", "long-edge"],
    ["sides", "short-edge", "short-edge"],
    ["sides", "two-sided", "one-sided"],
    ["paper", "a4", "a4"],
    ["paper", "A4", "default"],
    ["paper", "legal", "legal"],
    ["paper", "tabloid", "default"],
    ["pagesPerSide", 16, 16],
    ["pagesPerSide", 32, 1],
    ["pagesPerSide", "4", 1],
    ["pages", " 5-2 ", "5-2"],
    ["pages", " all ", ""],
    ["pages", 5, ""],
    ["printer", 7, ""],
  ])("%s %j is sent as %j", (key, value, expected) => {
    const job = normalizePrintJob({ ...defaultPrintJob(), [key]: value } as unknown as PrintJob);
    expect(job[key as keyof PrintJob]).toBe(expected);
  });
});

describe("isWebPrintFallback and printErrorText", () => {
  test.each([
    ["Command print_document not found", true],
    ["Command print_document not allowed by ACL", true],
    ["No PAGE DIALOG here", true],
    ["That printer is not available.", false],
    ["Print did not start.", false],
    ["", false],
  ])("%j falls back to the page's own printing: %s", (text, expected) => {
    expect(isWebPrintFallback(text)).toBe(expected);
  });

  test.each([
    ["That printer is not available.", "That printer is not available."],
    [new Error("Print did not start."), "Print did not start."],
    [{ message: "From the bridge" }, "From the bridge"],
    ["   ", "The document could not be printed."],
    [new Error(""), "The document could not be printed."],
    [null, "The document could not be printed."],
  ])("%j is shown as %j", (error, expected) => {
    expect(printErrorText(error)).toBe(expected);
  });
});
