#include "platform/content_policy.h"

namespace penrill::shell {

std::string content_policy(std::span<const std::string> inline_script_hashes) {
    std::string script_src = "script-src 'self'";
    for (const std::string& hash : inline_script_hashes) script_src += " " + hash;
    // Mirrors the page's own policy element (web/content-policy.ts); only a
    // header can add frame-ancestors.
    return "default-src 'self'; " + script_src +
           "; style-src 'self' 'unsafe-inline'; img-src 'self' https: data: blob:; font-src 'self' data:; "
           "connect-src 'self'; worker-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
           "frame-src 'none'; child-src 'none'; frame-ancestors 'none'";
}

}  // namespace penrill::shell
