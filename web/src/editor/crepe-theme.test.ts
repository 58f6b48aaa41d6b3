// @vitest-environment node
/// <reference types="node" />
// Crepe's theme and the caret library's sheet, read as installed, against this program's
// restatement of them: an upgrade that changes either fails here instead of losing a style.
import { readFileSync } from "node:fs";
import postcss, { type Root, type Rule } from "postcss";
import { expect, test } from "vitest";
import { caretLayerClass } from "./caret-layer";

const read = (path: string): Root => postcss.parse(readFileSync(new URL(path, import.meta.url), "utf8"));
const crepe = (name: string) => read(`../../node_modules/@milkdown/crepe/lib/theme/common/${name}`);
const library = read("../../node_modules/prosemirror-virtual-cursor/style/virtual-cursor.css");
const ours = read("./editor-cursors.css");
const theme = read("./crepe-theme.css");

const imports = (root: Root) => (root.nodes.filter((node) => node.type === "atrule" && node.name === "import") as postcss.AtRule[]).map((rule) => rule.params.replace(/["']/g, ""));
const rules = (root: Root) => root.nodes.filter((node): node is Rule => node.type === "rule");
const declarations = (rule: Rule) => rule.nodes.flatMap((node) => (node.type === "decl" ? [`${node.prop}: ${node.value.replace(/\s+/g, " ").replace(/\( /g, "(").replace(/ \)/g, ")")}`] : []));
/** Our rules by selector, as "prop: value" lists. */
const ourRules = new Map(rules(ours).map((rule) => [rule.selector, declarations(rule)]));

test("the theme imports Crepe's common sheets in Crepe's order, with this program's cursor sheet for Crepe's", () => {
  const expected = imports(crepe("style.css")).map((path) =>
    path === "./cursor.css" ? "./editor-cursors.css" : path.replace("./", "@milkdown/crepe/theme/common/"),
  );
  expect(imports(theme)).toEqual(expected);
});

test("Crepe's cursor sheet is restated whole, less the caret library's sheet", () => {
  const cursor = crepe("cursor.css");
  expect(imports(cursor)).toEqual(["@milkdown/kit/prose/gapcursor/style/gapcursor.css", "prosemirror-virtual-cursor/style/virtual-cursor.css"]);
  expect(imports(ours)).toEqual(["@milkdown/kit/prose/gapcursor/style/gapcursor.css"]);
  for (const rule of rules(cursor)) {
    // The caret's focus colour goes to the caret in its layer alone.
    const selector = rule.selector === ".milkdown .ProseMirror-focused" ? `${rule.selector} ~ .${caretLayerClass} > .prosemirror-virtual-cursor` : rule.selector;
    expect(ourRules.get(selector), selector).toEqual(declarations(rule));
  }
});

test("every rule of the caret library's sheet is restated for the caret in its layer, or known to be left out", () => {
  const layered = (selector: string) => selector.replace(/^\.ProseMirror (?=\.prosemirror-virtual-cursor)/, `.ProseMirror ~ .${caretLayerClass} > `);
  const leftOut = [
    // Its colour is Crepe's, given to the caret alone (above).
    ".ProseMirror-focused",
    // The carets blink by the page's timer (caret-blink.ts), never by an endless animation.
    ".ProseMirror-focused .prosemirror-virtual-cursor-animation",
  ];
  const restated = rules(library).filter((rule) => !leftOut.includes(rule.selector));
  expect(restated.map((rule) => rule.selector)).toEqual([
    ".ProseMirror.virtual-cursor-enabled",
    ".ProseMirror .prosemirror-virtual-cursor",
    ".ProseMirror .prosemirror-virtual-cursor-left",
    ".ProseMirror .prosemirror-virtual-cursor-right",
  ]);
  for (const rule of restated) expect(ourRules.get(layered(rule.selector)), rule.selector).toEqual(declarations(rule));
  expect(rules(library).length - restated.length).toBe(leftOut.length);
});
