#pragma once
// The content policy every answer of the app's scheme carries: a document
// the page shows can never run as code or reach beyond the app's origin.
#include <span>
#include <string>

namespace penrill::shell {

/// The Content-Security-Policy header text that admits the app's own scripts
/// and the inline scripts with exactly these "'sha256-…'" hashes.
std::string content_policy(std::span<const std::string> inline_script_hashes);

}  // namespace penrill::shell
