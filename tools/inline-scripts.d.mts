/** "'sha256-…'" for the text of every `<script>` without a src, in page order. */
export function inlineScriptHashes(html: string): string[];
