// A hostile document in the real window: whatever slips past the editor's
// sanitisers still cannot run as code, reach the bridge or leave the origin.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { drawnDiagramSvg, editorWindow, makeHome, openFileTab, seedSession, sleep, startSession, waitFor, waitForAnswer, xdotool } from "./lib/desktop.mjs";

const loaded = (session) =>
  waitForAnswer(session, `return document.readyState === "complete" && !!document.querySelector(".ProseMirror");`, 15000);

test("the content policy stops inline code, eval and foreign connections", async () => {
  const home = makeHome();
  const target = join(home.dir, "pwned.md");
  const write = `__PENRILL_INTERNALS__.invoke('write_text_file',{path:${JSON.stringify(target).replaceAll('"', "&quot;")},contents:'x'})`;
  let requests = 0;
  const server = createServer((_, response) => {
    requests++;
    response.writeHead(200, { "Access-Control-Allow-Origin": "*" }).end("reached");
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const foreign = `http://127.0.0.1:${server.address().port}/`;
  const session = await startSession(home);
  try {
    const hostile = [
      "# Hostile",
      "",
      `<img src="x" onerror="window.__pwned='img';${write}">`,
      "",
      "<script>window.__pwned='script'</script>",
      "",
      "[click me](javascript:window.__pwned='link')",
      "",
      `<iframe srcdoc="<script>parent.__pwned='iframe'</script>"></iframe>`,
      "",
      "$$\\frac{1}{2}$$",
      "",
      "```mermaid\ngraph TD; A-->B\n```",
      "",
    ].join("\n");
    await seedSession(session, {
      version: 1,
      theme: "light",
      activeIndex: 0,
      tabs: [{ id: "hostile", path: null, markdown: hostile, savedMarkdown: "", mode: "rich" }],
    });
    assert.ok((await loaded(session)).value, "the editor loaded the document");
    await session.eval(`window.__violations = [];
      document.addEventListener("securitypolicyviolation", (e) => __violations.push(e.violatedDirective + " " + e.blockedURI));
      return true;`);

    // Bypass the sanitisers entirely: the page itself gets hostile markup.
    await session.eval(`
      document.body.insertAdjacentHTML("beforeend", ${JSON.stringify(`<img src="nothing.png" onerror="window.__pwned='injected img';${write}">`)});
      const script = document.createElement("script");
      script.textContent = "window.__pwned = 'injected script'";
      document.body.append(script);
      const link = document.createElement("a");
      link.href = "javascript:window.__pwned='injected link'";
      document.body.append(link);
      link.click();
      const frame = document.createElement("iframe");
      frame.srcdoc = "<script>parent.__pwned = 'injected iframe'<\\/script>";
      document.body.append(frame);
      return true;`);
    const dynamic = await session.run(`const done = arguments[arguments.length - 1];
      const attempt = (f) => { try { f(); return "ran"; } catch (e) { return e.name; } };
      const result = { eval: attempt(() => eval("1")), fn: attempt(() => new Function("return 1")()) };
      fetch(${JSON.stringify(foreign)}).then(() => "reached", (e) => e.name).then((fetched) => done({ ...result, fetched }));`);
    assert.deepEqual(dynamic, { eval: "EvalError", fn: "EvalError", fetched: "TypeError" });

    // KaTeX and mermaid still render under the policy.
    const probe = `return { katex: !!document.querySelector(".ProseMirror .katex"), mermaid: !!${drawnDiagramSvg()} };`;
    await waitFor(async () => (await session.eval(probe)).mermaid, 15000, 200);
    assert.deepEqual(await session.eval(probe), { katex: true, mermaid: true });

    await sleep(500);
    assert.equal(await session.eval(`return window.__pwned ?? null;`), null);
    assert.equal(existsSync(target), false, "no file was written");
    assert.equal(requests, 0, "no request left the app's origin");
    const violations = await session.eval(`return window.__violations;`);
    assert.ok(violations.length > 0, "the policy reported what it blocked");
    assert.ok(violations.every((v) => /^(script-src|connect-src|frame-src|child-src|img-src)/.test(v)), violations.join("\n"));
  } finally {
    await session.close();
    server.close();
    home.remove();
  }
});

test("every answer of the app's scheme carries the page's own policy", async () => {
  const home = makeHome();
  const session = await startSession(home);
  try {
    assert.ok((await loaded(session)).value);
    const seen = await session.run(`const done = arguments[arguments.length - 1];
      const script = document.querySelector("script[type=module][src]").getAttribute("src");
      Promise.all(["/index.html", script, "/favicon.png"].map((path) => fetch(path).then((r) => r.headers.get("content-security-policy"))))
        .then((headers) => done({ headers, meta: document.querySelector("meta[http-equiv=Content-Security-Policy]").content,
          theme: document.documentElement.dataset.theme }));`);
    const [page, ...others] = seen.headers;
    // The header is the page's own policy element plus what only a header can say.
    assert.equal(page, `${seen.meta}; frame-ancestors 'none'`);
    for (const header of others) assert.equal(header, page);
    assert.match(page, /script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}=')+;/);
    assert.doesNotMatch(page, /unsafe-eval|script-src[^;]*unsafe-inline/);
    // The theme boot script ran under it.
    assert.equal(seen.theme, "light");
  } finally {
    await session.close();
    home.remove();
  }
});

test("only the top frame of the app's page reaches the shell", async () => {
  const home = makeHome();
  const session = await startSession(home);
  try {
    assert.ok((await loaded(session)).value);
    await session.eval(`const frame = document.createElement("iframe");
      frame.id = "probe";
      document.body.append(frame);
      return true;`);
    // Code running inside a frame of the page (WebDriver is not held back by
    // the content policy) finds neither the call function nor the handler.
    await session.frame(0);
    const inside = await session.eval(`return {
      url: location.href,
      internals: typeof window.__PENRILL_INTERNALS__,
      webkit: typeof window.webkit,
    };`);
    await session.frame(null);
    assert.deepEqual(inside, { url: "about:blank", internals: "undefined", webkit: "undefined" });
    // The top frame still calls through.
    const title = await session.run(`const done = arguments[arguments.length - 1];
      window.__PENRILL_INTERNALS__.invoke("plugin:window|title", { label: "main" }).then(done, (e) => done({ error: e }));`);
    assert.match(title, /Penrill$/);
  } finally {
    await session.close();
    home.remove();
  }
});

test("frames cannot load data:, srcdoc or foreign pages", async () => {
  const home = makeHome();
  let foreignRequests = 0;
  const foreign = createServer((_, response) => {
    foreignRequests++;
    response.writeHead(200, { "Content-Type": "text/html" }).end("<script>parent.postMessage('foreign', '*')</script>");
  });
  await new Promise((done) => foreign.listen(0, "127.0.0.1", done));
  const report = "<script>parent.postMessage(document.URL.slice(0, 12), '*')<\/script>";
  const page = `<!doctype html><title>frames</title><script>window.loaded = [];
    addEventListener("message", (e) => loaded.push(e.data));</script>
    <iframe src="data:text/html,${encodeURIComponent(report)}"></iframe>
    <iframe srcdoc="${report.replaceAll('"', "&quot;")}"></iframe>
    <iframe src="http://127.0.0.1:${foreign.address().port}/"></iframe>`;
  const own = createServer((_, response) => response.writeHead(200, { "Content-Type": "text/html" }).end(page));
  await new Promise((done) => own.listen(0, "127.0.0.1", done));
  const session = await startSession(home, { PENRILL_TEST_START_URL: `http://127.0.0.1:${own.address().port}/` });
  try {
    await waitFor(async () => (await session.eval(`return document.readyState === "complete";`)) || null, 10000, 100);
    await sleep(1000);
    assert.deepEqual(await session.eval(`return window.loaded;`), []);
    assert.equal(foreignRequests, 0);
  } finally {
    await session.close();
    own.close();
    foreign.close();
    home.remove();
  }
});

test("a picture that is a pipe leaves the window responsive", async () => {
  const home = makeHome();
  const folder = join(home.dir, "notes");
  mkdirSync(folder);
  execFileSync("mkfifo", [join(folder, "pic.png")]);
  const path = join(folder, "doc.md");
  writeFileSync(path, "![a](pic.png)\n");
  const session = await startSession(home);
  try {
    await openFileTab(session, path, { id: "pipe" });
    assert.ok((await loaded(session)).value);
    const image = await waitFor(() => session.eval(`const img = document.querySelector(".ProseMirror .milkdown-image-block img");
      return img && img.complete ? { src: img.getAttribute("src"), width: img.naturalWidth } : null;`), 10000, 100);
    assert.deepEqual(image.value, { src: "pic.png", width: 0 }, "the picture shows as not loaded");
    const answer = await session.run(`const done = arguments[arguments.length - 1];
      window.__PENRILL_INTERNALS__.invoke("read_image_data_url", { path: ${JSON.stringify(join(folder, "pic.png"))} })
        .then(() => done("read"), done);`);
    assert.equal(answer, "That path is not a file.");

    // The window still answers the keyboard at once.
    const tabs = () => session.eval(`return document.querySelectorAll("[role=tab]").length;`);
    const before = await tabs();
    xdotool(["windowfocus", "--sync", await editorWindow()]);
    await sleep(500);
    xdotool(["key", "--clearmodifiers", "ctrl+n"]);
    const opened = await waitFor(async () => (await tabs()) === before + 1, 3000, 50);
    assert.ok(opened.value, `Ctrl+N opened a tab at once (took ${opened.elapsed} ms)`);
  } finally {
    await session.close();
    home.remove();
  }
});

test("the system opener refuses addresses with control characters or spaces", async () => {
  const home = makeHome();
  const session = await startSession(home);
  try {
    assert.ok((await loaded(session)).value);
    const urls = ["http://127.0.0.1:9/\nfile:///etc/passwd", "https://example.com/a b", "https://example.com/\u2028x"];
    const answers = await session.run(`const done = arguments[arguments.length - 1];
      Promise.allSettled(arguments[0].map((url) => window.__PENRILL_INTERNALS__.invoke("plugin:opener|open_url", { url })))
        .then((r) => done(r.map((x) => x.reason ?? "opened")));`, [urls]);
    assert.deepEqual(answers, urls.map((url) => `Not allowed to open url ${url}`));
  } finally {
    await session.close();
    home.remove();
  }
});
