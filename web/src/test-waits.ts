// On a busy machine a step that takes milliseconds alone can take seconds. Tests wait for
// a condition, never for the clock, and these limits only bound how long a fault takes to
// show: waits for a condition get half a minute, a test or hook a minute.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 30_000 });
