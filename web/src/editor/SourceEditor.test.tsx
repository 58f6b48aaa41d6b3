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
