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
