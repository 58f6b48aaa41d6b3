// Mixed Markdown documents of a chosen size for the editor benchmarks.
import { readdirSync, readFileSync } from "node:fs";

const words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa quebec romeo sierra tango".split(" ");

function sentence(seed, length) {
  const out = [];
  for (let i = 0; i < length; i++) out.push(words[(seed * 7 + i * 13) % words.length]);
  out[0] = out[0][0].toUpperCase() + out[0].slice(1);
  return out.join(" ") + ".";
}

/** One section of every common block kind, varied by `n`. */
function section(n) {
  return [
    `## Section ${n}`,
    "",
    `${sentence(n, 18)} Some **strong ${n}** and *emphasis*, \`code ${n}\`, a [link](https://example.com/${n}) and $x_${n}^2$.`,
    "",
    `- ${sentence(n + 1, 6)}`,
    `- ${sentence(n + 2, 7)}`,
    `  - ${sentence(n + 3, 5)}`,
    "",
    `1. ${sentence(n + 4, 6)}`,
    `2. ${sentence(n + 5, 6)}`,
    "",
    `> ${sentence(n + 6, 14)}`,
    "",
    "```js",
    `const value${n} = ${n} * 2;`,
    `console.log(value${n});`,
    "```",
    "",
    "| Key | Value |",
    "| --- | ----- |",
    `| k${n} | ${n} |`,
    "",
    sentence(n + 7, 30),
    "",
  ].join("\n");
}

/** A document of at least `bytes` UTF-8 bytes. */
export function mixedMarkdown(bytes) {
  const parts = ["# Benchmark document", ""];
  let size = 0;
  for (let n = 1; size < bytes; n++) {
    const part = section(n);
    parts.push(part);
    size += Buffer.byteLength(part) + 1;
  }
  return parts.join("\n");
}

/** The sizes every editor benchmark reports. */
export const sizes = [
  ["10 KB", 10 * 1024],
  ["100 KB", 100 * 1024],
  ["1 MB", 1024 * 1024],
];

/** Median and 95th percentile of a list of numbers. */
export function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p95: at(0.95) };
}

/** A document of at least `bytes` bytes made of the corpus's package READMEs, repeated as needed. */
export function readmeMarkdown(bytes) {
  const folder = new URL("../../web/tests/corpus/npm/", import.meta.url);
  const readmes = readdirSync(folder)
    .filter((name) => name.endsWith("-readme.md"))
    .sort()
    .map((name) => readFileSync(new URL(name, folder), "utf8").replace(/\r\n/g, "\n").trimEnd());
  const parts = [];
  let size = 0;
  for (let n = 0; size < bytes; n++) {
    const part = readmes[n % readmes.length];
    parts.push(part);
    size += Buffer.byteLength(part) + 2;
  }
  return parts.join("\n\n") + "\n";
}
