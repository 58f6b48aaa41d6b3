import { describe, expect, it } from "vitest";
import { guideMarkdown } from "./guide";
import { macShortcutText } from "../shell/labels";

const lines = guideMarkdown.split("\n");

// The text between one level-two heading and the next.
function section(heading: string): string {
  const start = lines.indexOf(heading);
  expect(start, heading).toBeGreaterThan(0);
  const next = lines.findIndex((line, index) => index > start && line.startsWith("## "));
  return lines.slice(start + 1, next === -1 ? undefined : next).join("\n");
}

describe("guideMarkdown", () => {
  it("is 108 LF lines with a final line ending", () => {
    expect(guideMarkdown.endsWith("\n")).toBe(true);
    expect(guideMarkdown).not.toContain("\r");
    expect(lines.length - 1).toBe(108);
    expect(guideMarkdown.endsWith("\n\n")).toBe(false);
  });

  it("opens with its title and introduction", () => {
    expect(lines[0]).toBe("# Welcome to Penrill");
    expect(lines[1]).toBe("");
    expect(lines[2].startsWith("Penrill turns markdown into formatted text as you type. Change this note, or start a new one.")).toBe(true);
    expect(lines[2]).toMatch(/slash/);
  });

  it("has the thirteen sections in order", () => {
    expect(lines.filter((line) => line.startsWith("## "))).toEqual([
      "## Headings",
      "## Formatting",
      "## Lists",
      "## A quote",
      "## A divider",
      "## Code",
      "## A table",
      "## Math",
      "## A link",
      "## An image",
      "## A footnote",
      "## A diagram",
      "## A page break",
    ]);
  });

  it("separates blocks by one blank line except in the blank-line sample", () => {
    const doubles = lines.flatMap((line, index) => (line === "" && lines[index + 1] === "" ? [index] : []));
    expect(doubles).toHaveLength(1);
    expect(lines[doubles[0] - 1]).toBe("Two blank lines keep the extra line.");
    expect(lines[doubles[0] + 2]).toBe("Like this.");
  });

  it("holds the sample blocks each section shows", () => {
    expect(section("## Headings")).toMatch(/^### Heading 3\n\n#### Heading 4\n\n##### Heading 5\n\n###### Heading 6$/m);

    const formatting = section("## Formatting");
    for (const sample of ["`**bold**` for **bold**", "`*italic*` for *italic*", "`***both***` for ***both***", "`~~strikethrough~~` for ~~strikethrough~~"]) {
      expect(formatting).toContain(sample);
    }
    expect(formatting).toMatch(/\\\n[^\n]+\n\nOne blank line separates paragraphs\.\n\nTwo blank lines keep the extra line\.\n\n\nLike this\./);

    const lists = section("## Lists");
    expect(lists).toMatch(/^- .+\n {2}- .+\n- .+$/m);
    expect(lists).toMatch(/^1\. .+\n2\. .+$/m);
    expect(lists).toMatch(/^- \[ \] .+\n- \[x\] .+$/m);

    expect(section("## A quote")).toContain(
      "> The page should feel like paper, and the chrome should stay out of the way.",
    );
    expect(section("## A divider").trim()).toBe("---");
    expect(section("## Code")).toMatch(/```ts\nfunction \w+\(name: string\)[^\n]*\{\n {2}return `[^`]*\$\{name\}[^`]*`;\n\}\n```/);

    const table = section("## A table");
    expect(table).toContain("| Left | Center | Right |");
    expect(table).toMatch(/\| :-+ \| :-+: \| -+: \|/);
    for (const shortcut of ["| Ctrl+Tab |", "| Ctrl+/ |", "| Ctrl+Shift+D |"]) expect(table).toContain(shortcut);

    const math = section("## Math");
    expect(math).toContain("$E = mc^2$");
    expect(math).toContain("$$\na^2 + b^2 = c^2\n$$");

    const link = section("## A link");
    expect(link).toMatch(/\[(https:\/\/[^\]]+)\]\(\1\)/);
    expect(link).toMatch(/(^|[^(\]])https:\/\/[^\s)]+\s*$/m);

    const image = section("## An image");
    expect(image).toMatch(/`!\[[^\]]*\]\([^)]+\)`/);
    expect(image).toContain('![1.00](guide-mark.svg "A green square")');

    const footnote = section("## A footnote");
    expect(footnote).toMatch(/\[\^note\]\n\n\[\^note\]: ./);

    expect(section("## A diagram")).toContain("```mermaid\nflowchart LR\n    A[Start] --> B[Next]\n```");

    expect(section("## A page break")).toMatch(/\n\n\\pagebreak\n\nThis sentence starts on the next printed page\.\n$/);
  });

  it("shows Mac shortcuts in the table but keeps Ctrl+Tab", () => {
    const mac = macShortcutText(guideMarkdown, true);
    expect(mac).toContain("| Cmd+/ |");
    expect(mac).toContain("| Cmd+Shift+D |");
    expect(mac).toContain("| Ctrl+Tab |");
  });
});
