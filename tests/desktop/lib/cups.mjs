// A private CUPS server for the printing tests: its own configuration, state
// and socket in a temp folder, queues whose jobs land in a folder as PDFs.
import { spawn, execFileSync } from "node:child_process";
import { createConnection, createServer } from "node:net";
import { mkdtempSync, mkdirSync, writeFileSync, copyFileSync, chmodSync, symlinkSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { waitFor, sleep } from "./desktop.mjs";

const backend = resolve(import.meta.dirname, "../cups/penrill-test-backend");

/** A driver file for a PDF printer whose own paper is US Letter, with a colour choice. */
export const letterPpd = resolve(import.meta.dirname, "../cups/penrill-letter.ppd");

/** True when this machine can run the server (cupsd and lpadmin installed). */
export function cupsAvailable() {
  return existsSync("/usr/sbin/cupsd") && existsSync("/usr/sbin/lpadmin");
}

/** Starts cupsd in the foreground on a socket of its own; stop it with `stop()`. */
export async function startCups() {
  const dir = mkdtempSync(join(tmpdir(), "penrill-cups-"));
  chmodSync(dir, 0o755);
  const jobs = join(dir, "jobs");
  for (const sub of ["etc", "etc/ppd", "spool", "tmp", "cache", "state", "log", "bin", "bin/backend", "jobs"]) mkdirSync(join(dir, sub));
  chmodSync(jobs, 0o777);
  // Backends come from the tests; everything else cupsd runs is Debian's.
  for (const sub of ["daemon", "notifier", "filter"]) {
    if (existsSync(`/usr/lib/cups/${sub}`)) symlinkSync(`/usr/lib/cups/${sub}`, join(dir, "bin", sub));
  }
  copyFileSync(backend, join(dir, "bin/backend/penrill-test"));
  chmodSync(join(dir, "bin/backend/penrill-test"), 0o700);  // run as root, like Debian's file-writing backends
  const socket = join(dir, "cups.sock");
  writeFileSync(
    join(dir, "etc/cupsd.conf"),
    `Listen ${socket}
Browsing No
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
`,
  );
  writeFileSync(
    join(dir, "etc/cups-files.conf"),
    `ServerRoot ${join(dir, "etc")}
ServerBin ${join(dir, "bin")}
RequestRoot ${join(dir, "spool")}
TempDir ${join(dir, "tmp")}
CacheDir ${join(dir, "cache")}
StateDir ${join(dir, "state")}
ErrorLog ${join(dir, "log/error_log")}
AccessLog ${join(dir, "log/access_log")}
PageLog ${join(dir, "log/page_log")}
SystemGroup root
`,
  );
  const daemon = spawn("cupsd", ["-f", "-c", join(dir, "etc/cupsd.conf"), "-s", join(dir, "etc/cups-files.conf")], {
    stdio: "ignore",
  });
  const exited = new Promise((r) => daemon.on("exit", r));
  const env = { ...process.env, CUPS_SERVER: socket };
  const up = await waitFor(() => {
    try {
      execFileSync("lpstat", ["-r"], { env, stdio: "ignore" });
      return true;
    } catch {
      return false;
    }
  }, 10000, 100);
  if (!up.value) {
    daemon.kill("SIGKILL");
    throw new Error("cupsd did not start");
  }
  return {
    socket,
    jobs,
    /**
     * Adds a queue whose jobs land in `jobs`; `makeDefault` makes it the
     * server's default, `ppd` gives it a driver file (a raw queue otherwise).
     */
    addQueue(name, { makeDefault = false, ppd = null } = {}) {
      execFileSync("lpadmin", ["-p", name, "-E", "-v", `penrill-test:${jobs}`, ...(ppd ? ["-P", ppd] : [])], { env, stdio: ["ignore", "ignore", "pipe"] });
      if (makeDefault) execFileSync("lpadmin", ["-d", name], { env, stdio: ["ignore", "ignore", "pipe"] });
    },
    errorLog: () => join(dir, "log/error_log"),
    /**
     * A socket in front of the server that passes everything through, except
     * that a connection which starts sending a document (a print job) is held
     * there until `release()`: the client's job stays unanswered, spooling,
     * for as long as a test needs. Point CUPS_SERVER at `socket`.
     */
    async jobHold() {
      const path = join(dir, "hold.sock");
      const held = new Set();  // the release of each connection held now
      const open = new Set();
      let holding = true;
      const proxy = createServer((client) => {
        const server = createConnection(socket);
        open.add(client).add(server);
        let waiting = null;  // what the client sent once its document began, not yet passed on
        let ended = false;
        const release = () => {
          held.delete(release);
          for (const data of waiting) server.write(data);
          waiting = null;
          if (ended) server.end();
        };
        client.on("data", (data) => {
          if (!waiting && holding && data.includes("%PDF-")) {
            waiting = [];
            held.add(release);
          }
          if (waiting) waiting.push(data);
          else server.write(data);
        });
        client.on("end", () => {
          ended = true;
          if (!waiting) server.end();
        });
        server.on("data", (data) => client.write(data));
        server.on("end", () => client.end());
        client.on("error", () => server.destroy());
        server.on("error", () => client.destroy());
        client.on("close", () => {
          held.delete(release);
          open.delete(client);
        });
        server.on("close", () => open.delete(server));
      });
      await new Promise((r) => proxy.listen(path, r));
      return {
        socket: path,
        /** True while a print job's document is held. */
        holdingJob: () => held.size > 0,
        /** Lets the held jobs through, and every later one. */
        release() {
          holding = false;
          for (const release of [...held]) release();
        },
        close() {
          for (const end of open) end.destroy();
          return new Promise((r) => proxy.close(r));
        },
      };
    },
    async stop() {
      daemon.kill("SIGTERM");
      await Promise.race([exited, sleep(5000)]);
      if (daemon.exitCode === null && daemon.signalCode === null) daemon.kill("SIGKILL");
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
