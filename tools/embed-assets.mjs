#!/usr/bin/env node
// Turns the built front end into constant data for the executable: brotli
// blobs laid out by an assembler file, and a C++ table that places every file
// in the slot of a perfect hash computed here, so lookups at run time need one
// hash and one comparison.
//
// Usage: node tools/embed-assets.mjs [--prefix NAME] <dist-dir> <out-dir>
//
// With --prefix NAME the table function is `NAME_asset_table()` and the data
// symbol `penrill_NAME_asset_data` (default NAME: "embedded"), so a second
// table can live in the same program.
//
// Outputs are rewritten only when their content changes, and blobs are named
// after the content they pack, so repeated runs are cheap and do not make the
// build system recompile anything.

import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import zlib from 'node:zlib';

import { inlineScriptHashes } from './inline-scripts.mjs';

const brotliCompress = promisify(zlib.brotliCompress);

const BROTLI_QUALITY = zlib.constants.BROTLI_MAX_QUALITY;
const BROTLI_LGWIN = zlib.constants.BROTLI_MAX_WINDOW_BITS;
// Part of every blob name, so a change of settings never reuses old blobs.
const BLOB_TAG = `q${BROTLI_QUALITY}w${BROTLI_LGWIN}`;
// Average number of keys per displacement pair.
const KEYS_PER_PAIR = 5;
const MAX_HASH_KEY_TRIES = 1000;

const MASK64 = (1n << 64n) - 1n;
const FNV_OFFSET = 0xcbf29ce484222325n;
const FNV_PRIME = 0x100000001b3n;
const GOLDEN = 0x9e3779b97f4a7c15n;

/** 64-bit finaliser that spreads every input bit over the whole word. */
function mix64(z) {
  z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & MASK64;
  z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & MASK64;
  return z ^ (z >> 31n);
}

/**
 * Hashes a key (bytes) with the table's 64-bit hash key into the displacement
 * selector `g` and the two slot numbers `f1`, `f2` (all unsigned 32-bit).
 * Must match `hash_asset_key` in native/config/embedded_assets.cpp.
 */
export function hashAssetKey(hashKey, bytes) {
  let h = FNV_OFFSET ^ hashKey;
  for (const b of bytes) {
    h ^= BigInt(b);
    h = (h * FNV_PRIME) & MASK64;
  }
  const a = mix64(h);
  const b = mix64((a + GOLDEN) & MASK64);
  return {
    g: Number(a >> 32n),
    f1: Number(a & 0xffffffffn),
    f2: Number(b >> 32n),
  };
}

/** The slot of a key: unsigned 32-bit wrapping arithmetic, then modulo `n`. */
function slotOf(h, d1, d2, n) {
  return ((d2 + Math.imul(h.f1, d1) + h.f2) >>> 0) % n;
}

/**
 * Places `keys` (arrays of bytes) with hash-and-displace. Returns the hash key,
 * the displacement pairs and, for each slot, the index of the key placed there.
 */
export function buildPerfectHash(keys) {
  const n = keys.length;
  if (n === 0) return { hashKey: 0n, pairs: [], slots: [] };
  const pairCount = Math.ceil(n / KEYS_PER_PAIR);
  for (let attempt = 0; attempt < MAX_HASH_KEY_TRIES; attempt++) {
    const hashKey = mix64(BigInt(attempt + 1) * GOLDEN & MASK64);
    const placed = tryPlace(keys, hashKey, pairCount);
    if (placed) return { hashKey, ...placed };
  }
  throw new Error(`no perfect hash found for ${n} keys`);
}

function tryPlace(keys, hashKey, pairCount) {
  const n = keys.length;
  const hashes = keys.map((k) => hashAssetKey(hashKey, k));
  const buckets = Array.from({ length: pairCount }, (_, index) => ({ index, members: [] }));
  hashes.forEach((h, i) => buckets[h.g % pairCount].members.push(i));
  // Largest buckets first: they are the hardest to place.
  buckets.sort((x, y) => y.members.length - x.members.length || x.index - y.index);

  const slots = new Array(n).fill(-1);
  const pairs = new Array(pairCount).fill(null).map(() => [0, 0]);
  const trial = new Array(n).fill(0);
  let generation = 0;
  for (const bucket of buckets) {
    if (bucket.members.length === 0) continue;
    let done = false;
    search: for (let d1 = 0; d1 < n; d1++) {
      for (let d2 = 0; d2 < n; d2++) {
        generation++;
        let fits = true;
        for (const i of bucket.members) {
          const s = slotOf(hashes[i], d1, d2, n);
          if (slots[s] !== -1 || trial[s] === generation) { fits = false; break; }
          trial[s] = generation;
        }
        if (!fits) continue;
        for (const i of bucket.members) slots[slotOf(hashes[i], d1, d2, n)] = i;
        pairs[bucket.index] = [d1, d2];
        done = true;
        break search;
      }
    }
    if (!done) return null;
  }
  return { pairs, slots };
}

/** Every regular file below `dir`, as [key, absolute path], keys in byte order. */
function listFiles(dir) {
  const found = [];
  const walk = (abs, rel) => {
    for (const entry of fs.readdirSync(abs, { withFileTypes: true })) {
      const childAbs = path.join(abs, entry.name);
      const childRel = rel ? `${rel}/${entry.name}` : entry.name;
      const stat = fs.statSync(childAbs);
      if (stat.isDirectory()) walk(childAbs, childRel);
      else if (stat.isFile()) found.push([`/${childRel}`, childAbs]);
    }
  };
  walk(dir, '');
  return found.sort((a, b) => Buffer.compare(Buffer.from(a[0]), Buffer.from(b[0])));
}

function writeIfChanged(file, content) {
  const data = Buffer.isBuffer(content) ? content : Buffer.from(content);
  try {
    if (fs.readFileSync(file).equals(data)) return false;
  } catch {
    // Missing: write it.
  }
  const tmp = `${file}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, data);
  fs.renameSync(tmp, file);
  return true;
}

/** Brotli-compresses `data` into blobDir unless a blob of that content exists. */
async function blobFor(blobDir, data) {
  const digest = createHash('sha256').update(data).digest('hex');
  const file = path.join(blobDir, `${BLOB_TAG}-${digest}.br`);
  if (!fs.existsSync(file)) {
    const packed = await brotliCompress(data, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: BROTLI_QUALITY,
        [zlib.constants.BROTLI_PARAM_LGWIN]: BROTLI_LGWIN,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
      },
    });
    writeIfChanged(file, packed);
  }
  return { file, size: fs.statSync(file).size, digest };
}

function asmString(text) {
  return `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

function asmBytes(bytes) {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 16) {
    lines.push(`    .byte ${Array.from(bytes.subarray(i, i + 16), (b) => `0x${b.toString(16).padStart(2, '0')}`).join(',')}`);
  }
  return lines.join('\n');
}

/** A key made safe to quote inside a C or assembler comment. */
function commentText(key) {
  return key.replace(/[^\x20-\x7e]|\\|\*\//g, '?');
}

function cppString(text) {
  // Hashes and keys here are ASCII Base64 or plain paths; escape just in case.
  return `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

async function main(argv) {
  let prefix = 'embedded';
  const rest = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--prefix') prefix = argv[++i];
    else rest.push(argv[i]);
  }
  if (rest.length !== 2 || !/^[A-Za-z_][A-Za-z0-9_]*$/.test(prefix ?? '')) {
    console.error('usage: node tools/embed-assets.mjs [--prefix NAME] <dist-dir> <out-dir>');
    return 2;
  }
  const distDir = path.resolve(rest[0]);
  const outDir = path.resolve(rest[1]);
  if (!fs.existsSync(distDir) || !fs.statSync(distDir).isDirectory()) {
    console.error(`embed-assets: ${distDir} is not a directory (build the front end first)`);
    return 1;
  }
  const blobDir = path.join(outDir, 'blobs');
  fs.mkdirSync(blobDir, { recursive: true });

  const files = listFiles(distDir);
  const assets = [];
  // The thread pool compresses a few files at once; larger batches only queue.
  const batch = 8;
  for (let i = 0; i < files.length; i += batch) {
    const chunk = files.slice(i, i + batch);
    const done = await Promise.all(chunk.map(async ([key, abs]) => {
      const data = fs.readFileSync(abs);
      const blob = await blobFor(blobDir, data);
      return {
        key,
        keyBytes: Buffer.from(key, 'utf8'),
        blob,
        scriptHash: key.endsWith('.js') ? `'sha256-${createHash('sha256').update(data).digest('base64')}'` : null,
        inlineHashes: key.endsWith('.html') ? inlineScriptHashes(data.toString('utf8')) : [],
      };
    }));
    assets.push(...done);
  }

  // Lay out each key directly before its value, in key order.
  let offset = 0;
  for (const a of assets) {
    a.keyOffset = offset;
    offset += a.keyBytes.length;
    a.valueOffset = offset;
    offset += a.blob.size;
  }
  // One trailing byte keeps the symbol non-empty for an empty front end.
  const dataSize = offset + 1;
  const dataSymbol = `penrill_${prefix}_asset_data`;

  const { hashKey, pairs, slots } = buildPerfectHash(assets.map((a) => a.keyBytes));

  const contentDigest = createHash('sha256');
  for (const a of assets) contentDigest.update(a.keyBytes).update(a.blob.digest);

  const asm = [
    `/* Generated by tools/embed-assets.mjs; do not edit. content ${contentDigest.digest('hex')} */`,
    '    .section .rodata',
    `    .globl ${dataSymbol}`,
    `    .type ${dataSymbol}, @object`,
    `${dataSymbol}:`,
    ...assets.flatMap((a) => [
      `/* ${commentText(a.key)} */`,
      asmBytes(a.keyBytes),
      `    .incbin ${asmString(a.blob.file)}`,
    ]),
    '    .byte 0',
    `    .size ${dataSymbol}, ${dataSize}`,
    '    .section .note.GNU-stack,"",@progbits',
    '',
  ].join('\n');

  const scriptHashes = assets
    .filter((a) => a.scriptHash)
    .map((a) => a.scriptHash)
    .sort((x, y) => Buffer.compare(Buffer.from(x), Buffer.from(y)));

  const pages = assets.filter((a) => a.inlineHashes.length);
  const inlineLines = pages.flatMap((a, i) => [
    `constexpr std::string_view kInlineHashes${i}[${a.inlineHashes.length}] = {`,
    ...a.inlineHashes.map((h) => `    ${cppString(h)},`),
    '};',
  ]);
  const pageLines = pages.map((a, i) => `    {${cppString(a.key)}, kInlineHashes${i}},`);

  const entryLines = slots.map((i) => {
    const a = assets[i];
    return `    {${dataSymbol} + ${a.keyOffset}, ${a.keyBytes.length}, ${dataSymbol} + ${a.valueOffset}, ${a.blob.size}},  // ${commentText(a.key)}`;
  });
  const span = (type, name, count) => (count ? name : `std::span<const ${type}>{}`);
  const cpp = [
    '// Generated by tools/embed-assets.mjs from the built front end; do not edit.',
    '#include "config/embedded_assets.h"',
    '',
    `extern "C" const std::uint8_t ${dataSymbol}[${dataSize}];`,
    '',
    'namespace penrill::config {',
    'namespace {',
    '',
    ...(slots.length ? [`const AssetEntry kEntries[${slots.length}] = {`, ...entryLines, '};', ''] : []),
    ...(pairs.length ? [`const DisplacementPair kPairs[${pairs.length}] = {`, ...pairs.map(([d1, d2]) => `    {${d1}u, ${d2}u},`), '};', ''] : []),
    ...(scriptHashes.length ? [`constexpr std::string_view kScriptHashes[${scriptHashes.length}] = {`, ...scriptHashes.map((h) => `    ${cppString(h)},`), '};', ''] : []),
    ...(pages.length ? [...inlineLines, '', `const InlineScriptHashes kInlineScriptHashes[${pages.length}] = {`, ...pageLines, '};', ''] : []),
    '}  // namespace',
    '',
    `EmbeddedAssetTable ${prefix}_asset_table() {`,
    '    return EmbeddedAssetTable{',
    `        .hash_key = 0x${hashKey.toString(16)}ull,`,
    `        .pairs = ${span('DisplacementPair', 'kPairs', pairs.length)},`,
    `        .entries = ${span('AssetEntry', 'kEntries', slots.length)},`,
    `        .script_hashes = ${span('std::string_view', 'kScriptHashes', scriptHashes.length)},`,
    `        .inline_script_hashes = ${span('InlineScriptHashes', 'kInlineScriptHashes', pages.length)},`,
    '    };',
    '}',
    '',
    '}  // namespace penrill::config',
    '',
  ].join('\n');

  writeIfChanged(path.join(outDir, `${prefix}_assets_data.S`), asm);
  writeIfChanged(path.join(outDir, `${prefix}_assets_table.cpp`), cpp);

  // Drop blobs of files that are no longer part of the front end.
  const used = new Set(assets.map((a) => path.basename(a.blob.file)));
  for (const name of fs.readdirSync(blobDir)) {
    if (!used.has(name)) fs.rmSync(path.join(blobDir, name), { force: true });
  }
  return 0;
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  main(process.argv.slice(2)).then(
    (code) => process.exit(code),
    (err) => {
      console.error(`embed-assets: ${err.stack ?? err}`);
      process.exit(1);
    },
  );
}
