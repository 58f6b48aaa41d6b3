// Programs under measurement run as session leaders, so every helper they start
// (through a launcher too) can be found and ended by its session id.
import { readFileSync, readdirSync } from "node:fs";
import { stop } from "../tests/desktop/lib/desktop.mjs";

/** Ids of every process in the session `sid`. */
export function sessionMembers(sid) {
  const members = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // Fields after the command: state, ppid, pgrp, session.
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[3]) === sid) members.push(Number(entry));
    } catch {}
  }
  return members;
}

/** Stops a launched program and ends what its session left behind (which would skew the next runs), then removes its home. */
export async function endSession(app, home) {
  await stop(app);
  for (const pid of sessionMembers(app.pid)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
  }
  home.remove();
}
