// The page's content policy as a <meta> element written into the built
// index.html, so browser mode runs under the same rules as the desktop
// window (whose shell also sends it as a header, plus frame-ancestors).
import type { Plugin } from "vite";
import { inlineScriptHashes } from "../tools/inline-scripts.mjs";

/** The policy text that admits the app's own scripts and the inline scripts with these hashes. */
export function contentPolicy(scriptHashes: string[]): string {
  return [
    "default-src 'self'",
    ["script-src 'self'", ...scriptHashes].join(" "),
    // KaTeX, mermaid and the editors set inline styles; styles cannot run code.
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' https: data: blob:",
    "font-src 'self' data:",
    "connect-src 'self'",
    "worker-src 'self'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    "frame-src 'none'",
    "child-src 'none'",
  ].join("; ");
}

/** Puts the policy element right after the character set, before any script, hashing its final inline scripts. */
export function contentPolicyPlugin(): Plugin {
  return {
    name: "penrill-content-policy",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const policy = contentPolicy(inlineScriptHashes(html));
        return html.replace(/<meta charset[^>]*>/i, `$&\n    <meta http-equiv="Content-Security-Policy" content="${policy}" />`);
      },
    },
  };
}
