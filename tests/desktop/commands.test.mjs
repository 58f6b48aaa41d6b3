// The document commands answer page calls from the real window on real files.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync, readFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { makeHome, startSession } from "./lib/desktop.mjs";

async function call(session, command, args) {
  return session.run(`const done = arguments[arguments.length - 1];
    window.__PENRILL_INTERNALS__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((value) => done({ value }), (error) => done({ error }));`);
}

test("read, write, list, create and delete through the page bridge", async () => {
  const home = makeHome();
  const root = join(home.dir, "notes");
  mkdirSync(join(root, "b"), { recursive: true });
  writeFileSync(join(root, "a.md"), "# A\n");
  writeFileSync(join(root, "b", "c.markdown"), "c");
  writeFileSync(join(root, "skip.txt"), "not listed");
  const session = await startSession(home);
  try {
    assert.deepEqual(await call(session, "read_text_file", { path: join(root, "a.md") }), { value: "# A\n" });
    assert.deepEqual(await call(session, "write_text_file", { path: join(root, "a.md"), contents: "ünïcode\n" }), { value: null });
    assert.equal(readFileSync(join(root, "a.md"), "utf8"), "ünïcode\n");
    assert.deepEqual(await call(session, "list_markdown_files", { root }), { value: ["a.md", "b/c.markdown"] });

    const created = await call(session, "create_markdown_file", { root, relative: "b/new.md" });
    assert.equal(created.value, join(root, "b", "new.md"));
    assert.ok(existsSync(join(root, "b", "new.md")));
    assert.deepEqual(await call(session, "delete_markdown_file", { root, relative: "b/new.md" }), { value: null });
    assert.ok(!existsSync(join(root, "b", "new.md")));

    // Failures come back as the plain texts the page shows.
    assert.deepEqual(await call(session, "read_text_file", { path: join(root, "missing.md") }), {
      error: "No such file or directory (os error 2)",
    });
    assert.deepEqual(await call(session, "read_text_file", { path: 5 }), {
      error: "invalid args `path` for command `read_text_file`: invalid type: integer `5`, expected a string",
    });
  } finally {
    await session.close();
    home.remove();
  }
});
