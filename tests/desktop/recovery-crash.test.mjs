// Nothing is lost when the whole program is killed: saves leave the old or the
// new file and no temp file, and text typed a moment before the kill comes back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";
import { makeHome, startSession, editorWindow, seedSession, xdotool, sleep, waitFor } from "./lib/desktop.mjs";

/** Kills the editor and its web engine at once, as a crash or power cut of the program would. */
async function killWholeProgram(session) {
  const pids = session.appProcesses();
  assert.ok(pids.length > 0, "the editor runs");
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
  }
  await session.close().catch(() => {});
}

const statusText = (session) => session.eval(`return document.querySelector("[role=status]")?.textContent ?? "";`);

/** Waits for the restored tabs, then shows the one titled `name` in the source view with the caret at the end. */
async function showSource(session, name) {
  const found = await waitFor(
    () =>
      session.eval(
        `const tab = [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.includes(arguments[0]));
         if (!tab) return false; tab.click(); return true;`,
        [name],
      ),
    15000,
    100,
  );
  assert.ok(found.value, `tab ${name} restored`);
  const ready = await waitFor(
    () =>
      session.eval(`const t = document.querySelector("[data-testid=source-editor]");
        if (!t) return false; t.focus(); t.setSelectionRange(t.value.length, t.value.length); return true;`),
    5000,
    100,
  );
  assert.ok(ready.value, "source view shown");
  const win = await editorWindow();
  xdotool(["windowfocus", "--sync", win]);
  await sleep(300);
}

/** Replaces the stored session with these tabs and reloads the page. */
const seedTabs = (session, tabs, activeIndex = 0) => seedSession(session, { version: 1, theme: "system", activeIndex, tabs });

const sourceText = (session) => session.eval(`return document.querySelector("[data-testid=source-editor]").value;`);

/**
 * Rounds of: restart, check that the word typed before the last kill is back,
 * type a new word, wait `waitMs`, kill. Answers how many kills kept their word.
 */
async function typeAndKill(home, tabName, rounds, waitMs) {
  const typed = [];
  let kept = 0;
  for (let round = 0; round <= rounds; round += 1) {
    const session = await startSession(home);
    try {
      await showSource(session, tabName);
      const text = await sourceText(session);
      if (round > 0) {
        if (text.includes(typed[typed.length - 1])) kept += 1;
        else console.log(`round ${round}: lost ${typed[typed.length - 1]}`);
      }
      if (round === rounds) {
        await session.close();
        break;
      }
      const word = ` w${round}x${Date.now() % 100000}`;
      typed.push(word.trim());
      xdotool(["type", "--delay", "15", word]);
      // The clock starts once the page holds the word: a large text area takes its keys slowly.
      // Generous: on a loaded machine each key into a 3 MB text area takes seconds.
      const arrived = await waitFor(
        () => session.eval(`return document.querySelector("[data-testid=source-editor]").value.endsWith(arguments[0]);`, [word]),
        120000,
        50,
      );
      assert.ok(arrived.value, "the typed word reached the page");
      await sleep(waitMs);
      await killWholeProgram(session);
    } catch (error) {
      await session.close().catch(() => {});
      throw error;
    }
  }
  return kept;
}

test("text typed 300 ms before the program is killed is back after a restart", { timeout: 240000 }, async () => {
  const home = makeHome();
  try {
    const first = await startSession(home);
    await seedTabs(first, [{ id: "draft", path: null, markdown: "# Draft\n", savedMarkdown: "", mode: "source" }]);
    await sleep(1500);
    await first.close();

    const rounds = 12;
    const kept = await typeAndKill(home, "Draft", rounds, 300);
    console.log(`typing restored after SIGKILL at 300 ms: ${kept}/${rounds}`);
    assert.equal(kept, rounds);
  } finally {
    home.remove();
  }
});

test("large documents do not stop the session keeping typing", { timeout: 360000 }, async () => {
  const lines = "lorem ipsum dolor sit amet\n".repeat(120000); // 3.2 MB
  const cases = [
    // A clean file on disk in one tab, typing in another.
    (big) => [
      { id: "big", path: big, markdown: "", savedMarkdown: "", mode: "source" },
      { id: "draft", path: null, markdown: "# Notes\n", savedMarkdown: "", mode: "source" },
    ],
    // Typing at the end of a large document that was never saved.
    () => [{ id: "draft", path: null, markdown: `# Notes\n${lines}`, savedMarkdown: "", mode: "source" }],
  ];
  for (const [index, tabs] of cases.entries()) {
    const home = makeHome();
    const big = join(home.dir, "big.md");
    writeFileSync(big, lines);
    try {
      const first = await startSession(home);
      await seedTabs(first, tabs(big), tabs(big).length - 1);
      await sleep(3000);
      await first.close();

      const rounds = 6;
      const kept = await typeAndKill(home, "Notes", rounds, 300);
      console.log(`${index === 0 ? "beside a clean 3 MB file" : "in a 3 MB unsaved document"}: typing restored after SIGKILL at 300 ms: ${kept}/${rounds}`);
      assert.equal(kept, rounds);
    } finally {
      home.remove();
    }
  }
});

test("killing the program during saves leaves no temp file and no torn document", { timeout: 240000 }, async () => {
  const home = makeHome();
  const folder = join(home.dir, "docs");
  const file = join(folder, "doc.md");
  const older = "o".repeat(3 << 20);
  const newer = "n".repeat(5 << 20);
  mkdirSync(folder);
  writeFileSync(file, older);
  const trials = 20;
  let torn = 0;
  let leftovers = 0;
  let caughtMidSave = 0;
  try {
    for (let trial = 0; trial < trials; trial += 1) {
      const session = await startSession(home);
      await waitFor(() => session.eval(`return document.querySelectorAll("[role=tab]").length > 0;`), 10000, 100);
      // Saves one after another straight through the page's bridge, as the save route does.
      await session.eval(
        `const [path, a, b] = arguments;
         const invoke = window.__PENRILL_INTERNALS__.invoke;
         (async () => { for (let i = 0; ; i += 1) await invoke("write_text_file", { path, contents: i % 2 ? a : b }); })();
         return true;`,
        [file, older, newer],
      );
      await sleep(300 + ((trial * 37) % 400));
      await killWholeProgram(session);
      const now = readFileSync(file, "utf8");
      if (now !== older && now !== newer) torn += 1;
      if (now === newer) caughtMidSave += 1;
      leftovers += readdirSync(folder).filter((name) => name !== "doc.md").length;
    }
    console.log(`kills during saves: ${trials}, torn files: ${torn}, files left beside the document: ${leftovers}, ending on the new text: ${caughtMidSave}`);
    assert.equal(torn, 0);
    assert.equal(leftovers, 0);
  } finally {
    home.remove();
  }
});

test("CR LF and a byte-order mark survive an unedited save from the source view", { timeout: 60000 }, async () => {
  const home = makeHome();
  const crlf = join(home.dir, "crlf.md");
  const bom = join(home.dir, "bom.md");
  const crlfBytes = Buffer.from("# Windows\r\n\r\nline one\r\nline two\r\n");
  const bomBytes = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("# Marked\n\ntext\n")]);
  writeFileSync(crlf, crlfBytes);
  writeFileSync(bom, bomBytes);
  const session = await startSession(home);
  try {
    await seedTabs(session, [
      { id: "crlf", path: crlf, markdown: "", savedMarkdown: "", mode: "source" },
      { id: "bom", path: bom, markdown: "", savedMarkdown: "", mode: "source" },
    ]);
    for (const [name, path, bytes] of [
      ["crlf", crlf, crlfBytes],
      ["bom", bom, bomBytes],
    ]) {
      await showSource(session, name);
      // Touch the file's time so the save is visible, then save the untouched tab.
      writeFileSync(path, bytes);
      const before = readFileSync(path);
      xdotool(["key", "--clearmodifiers", "ctrl+s"]);
      const saved = await waitFor(async () => (await statusText(session)).includes("Saved"), 5000, 100);
      assert.ok(saved.value, `${name}: status says Saved`);
      assert.deepEqual(readFileSync(path), before, `${name}: bytes unchanged`);
      const tabText = await sourceText(session);
      assert.equal(tabText.startsWith("\uFEFF"), name === "bom", `${name}: the mark reached the page as U+FEFF`);
    }
    // An edit keeps the file's CR LF.
    await showSource(session, "crlf");
    xdotool(["key", "Return"]);
    xdotool(["type", "--delay", "15", "added"]);
    await sleep(300);
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);
    const edited = await waitFor(() => readFileSync(crlf, "utf8").endsWith("\r\nadded"), 5000, 100);
    assert.ok(edited.value, JSON.stringify(readFileSync(crlf, "utf8")));
    assert.doesNotMatch(readFileSync(crlf, "utf8"), /[^\r]\n/);
  } finally {
    await session.close();
    home.remove();
  }
});

test("a restored tab over a 50 MB file says why it could not be read, and a save asks first", { timeout: 60000 }, async () => {
  const home = makeHome();
  const huge = join(home.dir, "huge.md");
  writeFileSync(huge, Buffer.alloc(50 << 20, "a"));
  const session = await startSession(home);
  try {
    await seedTabs(session, [{ id: "huge", path: huge, markdown: "short kept text", savedMarkdown: "short kept text", mode: "source" }]);
    const told = await waitFor(async () => {
      const text = await statusText(session);
      return text.includes("could not be read") && text;
    }, 10000, 100);
    assert.equal(told.value, "huge.md could not be read: That file is larger than 8 MB.");
    await showSource(session, "huge");
    xdotool(["key", "--clearmodifiers", "ctrl+s"]);
    const asked = await waitFor(
      () => session.eval(`const d = document.querySelector("[data-testid=confirm-dialog]"); return d ? d.textContent : null;`),
      5000,
      100,
    );
    assert.match(asked.value ?? "", /Replace the file on disk\?/);
    assert.match(asked.value ?? "", /That file is larger than 8 MB\./);
    xdotool(["key", "Escape"]);
    await sleep(500);
    assert.equal(readFileSync(huge).length, 50 << 20, "the big file is untouched");
  } finally {
    await session.close();
    home.remove();
  }
});

test("a save onto a full disk reports the error and keeps the old file whole", { timeout: 60000 }, async (t) => {
  const home = makeHome();
  const small = join(home.dir, "small");
  mkdirSync(small);
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=1m,mode=0555", "penrill-test", small], { stdio: "ignore" });
  } catch {
    home.remove();
    t.skip("mounting a small tmpfs needs root; not permitted here");
    return;
  }
  const file = join(small, "doc.md");
  const older = "# Old\n" + "o".repeat(600 * 1024);
  try {
    writeFileSync(file, older);
    const session = await startSession(home);
    try {
      // 700 KB of unsaved text do not fit beside the 600 KB old file in 1 MB.
      const newer = "# New\n" + "n".repeat(700 * 1024);
      await seedTabs(session, [{ id: "doc", path: file, markdown: newer, savedMarkdown: older, mode: "source" }]);
      await showSource(session, "doc");
      xdotool(["key", "--clearmodifiers", "ctrl+s"]);
      const told = await waitFor(async () => {
        const text = await statusText(session);
        return text !== "" && text;
      }, 5000, 100);
      assert.equal(told.value, "No space left on device (os error 28)");
      assert.equal(readFileSync(file, "utf8"), older);
      assert.deepEqual(readdirSync(small), ["doc.md"]);
    } finally {
      await session.close();
    }
  } finally {
    execFileSync("umount", ["-l", small], { stdio: "ignore" });
    home.remove();
  }
});
