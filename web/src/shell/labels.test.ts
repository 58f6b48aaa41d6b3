import { describe, expect, test } from "vitest";
import { documentTitle, macShortcutText, shortcutLabel, suggestedFileName } from "./labels";

describe("shortcutLabel", () => {
  test.each([
    ["Mod+Shift+S", true, "\u21e7\u2318S"],
    ["Shift+Mod+S", true, "\u21e7\u2318S"],
    ["Mod+N", true, "\u2318N"],
    ["Mod+/", true, "\u2318/"],
    ["Mod+Alt+Ctrl+K", true, "\u2303\u2325\u2318K"],
    ["Hyper+Mod+K", true, "\u2318K"],
    ["Mod+Shift+S", false, "Ctrl+Shift+S"],
    ["Mod+N", false, "Ctrl+N"],
    ["Shift+Mod+D", false, "Shift+Ctrl+D"],
    ["Ctrl+Tab", false, "Ctrl+Tab"],
  ])("%s on a Mac=%s reads %s", (shortcut, mac, label) => {
    expect(shortcutLabel(shortcut, mac)).toBe(label);
  });

  test("defaults to this platform, which is not a Mac under the Linux test runner", () => {
    expect(shortcutLabel("Mod+S")).toBe("Ctrl+S");
  });
});

describe("macShortcutText", () => {
  test.each([
    ["Press Ctrl+B for bold and Ctrl+Tab to switch.", true, "Press Cmd+B for bold and Ctrl+Tab to switch."],
    ["Ctrl+Shift+Tab", true, "Cmd+Shift+Tab"],
    ["Press Ctrl+B for bold.", false, "Press Ctrl+B for bold."],
  ])("%s (Mac=%s)", (text, mac, expected) => {
    expect(macShortcutText(text, mac)).toBe(expected);
  });
});

describe("documentTitle", () => {
  const sixty = "A".repeat(60);
  test.each([
    ["the guide", "corvel:guide", "# Welcome", "Guide"],
    ["a name with an upper-case extension", "/Users/x/Plan.MD", "# Other", "Plan"],
    ["a Windows path", "C:\\notes\\todo.markdown", "", "todo"],
    ["a browser name without extension", "README", "", "README"],
    ["a name that is only the extension", "/Users/x/.md", "# Heading wins", "Heading wins"],
    ["a name that trims to nothing", "/Users/x/  .txt", "# From text", "From text"],
    ["no path: the first heading", null, "intro\n\n## **Bold** `code` [link] ~x~ ##\n# later", "Bold code link x"],
    ["an empty path counts as none", "", "# Title", "Title"],
    ["a heading with only marks blocks later headings", null, "# **\n\n# Real", "Untitled"],
    ["a 60-character heading is cut to 48", null, `# ${sixty}`, "A".repeat(48)],
    ["indented up to three spaces", null, "   ### Deep", "Deep"],
    ["four spaces are not a heading", null, "    # Code", "Untitled"],
    ["a hash without space is not a heading", null, "#tag", "Untitled"],
    ["a lone hash takes the next line", null, "#\nNext line", "Next line"],
    ["headings inside code blocks count", null, "```\n# in code\n```", "in code"],
    ["nothing at all", null, "", "Untitled"],
  ])("%s", (_name, path, markdown, title) => {
    expect(documentTitle(path, markdown)).toBe(title);
  });
});

describe("suggestedFileName", () => {
  test.each([
    ["keeps an openable name as it is", "/docs/Report.TXT", "", "Report.TXT"],
    ["keeps a browser name", "notes.mdx", "# x", "notes.mdx"],
    ["a name without openable extension uses the heading", "/docs/draft", "# Draft Two", "draft-two.md"],
    ["the guide uses its heading", "corvel:guide", "# Penrill Guide!", "penrill-guide.md"],
    ["accents fold away", null, "# Café Notes", "cafe-notes.md"],
    ["an empty new document", null, "", "untitled.md"],
    ["a heading of only symbols", null, "# ¿¡ 日本 !?", "untitled.md"],
    ["a long heading is cut to 48", null, `# ${"word ".repeat(20)}`, `${"word-".repeat(9)}wor.md`],
  ])("%s", (_name, path, markdown, name) => {
    expect(suggestedFileName(path, markdown)).toBe(name);
  });
});
