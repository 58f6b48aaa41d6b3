import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { SourceEditor } from "./SourceEditor";

afterEach(cleanup);

test("shows the text unwrapped, takes the focus, and reports every change whole", () => {
  const onChange = vi.fn();
  render(<SourceEditor markdown={"# Title\n"} onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  expect(area.value).toBe("# Title\n");
  expect(area.getAttribute("wrap")).toBe("off");
  expect(area.getAttribute("spellcheck")).toBe("true");
  expect(area.getAttribute("aria-label")).toBe("Markdown source");
  expect(area.className).toBe("editor-column source-editor");
  expect(area.parentElement?.className).toBe("editor-frame");
  expect(document.activeElement).toBe(area);
  fireEvent.change(area, { target: { value: "# Title\nmore" } });
  expect(onChange).toHaveBeenCalledWith("# Title\nmore");
});

test("keeps a document's CR LF breaks and byte-order mark through edits", () => {
  const onChange = vi.fn();
  const text = "\uFEFF# Title\r\n\r\nline\r\n";
  const { rerender } = render(<SourceEditor markdown={text} onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  expect(area.value).toBe("\uFEFF# Title\n\nline\n");
  fireEvent.change(area, { target: { value: "\uFEFF# Title\n\nline\nmore" } });
  expect(onChange).toHaveBeenLastCalledWith("\uFEFF# Title\r\n\r\nline\r\nmore");
  // A new line typed into an LF document stays LF.
  rerender(<SourceEditor markdown={"a\nb"} onChange={onChange} />);
  fireEvent.change(area, { target: { value: "a\nb\nc" } });
  expect(onChange).toHaveBeenLastCalledWith("a\nb\nc");
});

test("its own text coming back leaves the area alone; a text from elsewhere replaces it", () => {
  const onChange = vi.fn();
  const { rerender } = render(<SourceEditor markdown={"one\ntwo\n"} onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  fireEvent.change(area, { target: { value: "one\nxtwo\n" } });
  area.setSelectionRange(5, 5);
  rerender(<SourceEditor markdown={onChange.mock.lastCall?.[0]} onChange={onChange} />);
  // Writing the text again would have put the caret at the end.
  expect([area.value, area.selectionStart]).toEqual(["one\nxtwo\n", 5]);
  rerender(<SourceEditor markdown={"other\r\ntab"} onChange={onChange} />);
  expect(area.value).toBe("other\ntab");
  fireEvent.change(area, { target: { value: "other\ntab!" } });
  expect(onChange).toHaveBeenLastCalledWith("other\r\ntab!");
});

test("a CR LF document whose every line break is deleted takes LF for the next one, as its text then says", () => {
  const onChange = vi.fn();
  const { rerender } = render(<SourceEditor markdown={"a\r\nb"} onChange={onChange} />);
  const area = screen.getByTestId("source-editor") as HTMLTextAreaElement;
  fireEvent.change(area, { target: { value: "ab" } });
  expect(onChange).toHaveBeenLastCalledWith("ab");
  rerender(<SourceEditor markdown={"ab"} onChange={onChange} />);
  fireEvent.change(area, { target: { value: "a\nb" } });
  expect(onChange).toHaveBeenLastCalledWith("a\nb");
});
