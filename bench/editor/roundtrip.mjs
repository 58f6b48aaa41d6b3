// Round trip of Markdown through the formatted editor in headless Chromium: how many
// documents stay byte-identical on open, keep every line outside the block typed in,
// change only the line typed in, and render the same apart from the typed character.
// Sets: the project corpus (web/tests/corpus), every README and change log of the
// front end's packages under web/node_modules (gathered at run time), and the
// project's examples by section and CommonMark's reference examples. Prints
// figures, then the CommonMark examples that render otherwise.
// Run after `npm run build` in web/: node bench/editor/roundtrip.mjs [--list]
import { startServer } from "../../web/tests/browser/harness.mjs";
import { loadCommonMarkExamples, loadCorpus, loadPackageCorpus, openRoundTripPage, roundTrip } from "../../web/tests/browser/roundtrip.mjs";

const listFailures = process.argv.includes("--list");
const pages = Number(process.env.PAGES ?? 3);
const server = await startServer();
const { files, examples } = await loadCorpus();
const packages = await loadPackageCorpus();
const commonMark = await loadCommonMarkExamples();

/** The round trip of every document of `set`, on a few pages at once, in the set's order. */
async function runAll(set) {
  const results = new Array(set.length);
  let next = 0;
  const worker = async () => {
    const { page, close } = await openRoundTripPage(server.origin);
    try {
      while (next < set.length) {
        const index = next++;
        results[index] = { name: set[index].name, ...(await roundTrip(page, set[index].markdown, true)) };
      }
    } finally {
      await close();
    }
  };
  await Promise.all(Array.from({ length: pages }, worker));
  return results;
}

try {
  const rows = [];
  const differing = [];
  for (const [label, set] of [
    ["project corpus", files],
    ["package READMEs and change logs", packages],
    ["project examples by section", examples],
    ["CommonMark examples", commonMark],
  ]) {
    const results = await runAll(set);
    const counts = { identical: 0, edited: 0, kept: 0, oneLine: 0, same: 0 };
    for (const [index, result] of results.entries()) {
      counts.identical += result.identicalOnOpen ? 1 : 0;
      counts.edited += result.edited ? 1 : 0;
      counts.kept += result.edited && result.keptUntouched ? 1 : 0;
      counts.oneLine += result.edited && result.oneLine ? 1 : 0;
      counts.same += result.edited && result.rendersSame ? 1 : 0;
      if (listFailures && (!result.identicalOnOpen || (result.edited && !(result.keptUntouched && result.oneLine && result.rendersSame)))) {
        console.error(`${result.name}: open ${result.identicalOnOpen} kept ${result.keptUntouched} one line ${result.oneLine} same ${result.rendersSame}`);
      }
      if (label === "CommonMark examples" && result.edited && !result.rendersSame) {
        differing.push({ name: result.name, before: set[index].markdown, after: result.text });
      }
    }
    rows.push(
      `| ${label} | ${set.length} | ${counts.identical} | ${counts.edited} | ${counts.kept} of ${counts.edited} | ${counts.oneLine} of ${counts.edited} | ${counts.same} of ${counts.edited} |`,
    );
  }
  console.log("| set | documents | byte-identical on open | edited | every untouched line kept | only the edited line changed | renders the same |");
  console.log("|---|---|---|---|---|---|---|");
  for (const row of rows) console.log(row);
  console.log(`\nCommonMark examples that render otherwise after one typed character (${differing.length}):`);
  for (const { name, before, after } of differing) {
    console.log(`- ${name}: ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
  }
} finally {
  await server.stop();
}
