// Round trip of a Markdown corpus through the formatted editor in headless Chromium:
// how many documents stay byte-identical on open, keep every line outside the block
// typed in, and render the same apart from the typed character. Prints figures.
// Run after `npm run build` in web/: node bench/editor/roundtrip.mjs [--list]
import { startServer } from "../../web/tests/browser/harness.mjs";
import { loadCorpus, openRoundTripPage, roundTrip } from "../../web/tests/browser/roundtrip.mjs";

const listFailures = process.argv.includes("--list");
const server = await startServer();
const { files, examples } = await loadCorpus();
const { page, close } = await openRoundTripPage(server.origin);
try {
  console.log("| set | documents | byte-identical on open | edited | every untouched line kept | renders the same |");
  console.log("|---|---|---|---|---|---|");
  for (const [label, set] of [
    ["files", files],
    ["examples", examples],
  ]) {
    const counts = { identical: 0, edited: 0, kept: 0, same: 0 };
    for (const doc of set) {
      const result = await roundTrip(page, doc.markdown);
      counts.identical += result.identicalOnOpen ? 1 : 0;
      counts.edited += result.edited ? 1 : 0;
      counts.kept += result.edited && result.keptUntouched ? 1 : 0;
      counts.same += result.edited && result.rendersSame ? 1 : 0;
      if (listFailures && (!result.identicalOnOpen || (result.edited && (!result.keptUntouched || !result.rendersSame)))) {
        console.error(`${doc.name}: open ${result.identicalOnOpen} kept ${result.keptUntouched} same ${result.rendersSame}`);
      }
    }
    console.log(
      `| ${label} | ${set.length} | ${counts.identical} | ${counts.edited} | ${counts.kept} of ${counts.edited} | ${counts.same} of ${counts.edited} |`,
    );
  }
} finally {
  await close();
  await server.stop();
}
