#pragma once
// Unicode trimming and lower-casing for printer names and page lists.
#include <string>
#include <string_view>

namespace penrill::print {

/// `text` without Unicode white space at either end.
std::string_view trim_text(std::string_view text);

/// `text` lower-cased by Unicode rules; invalid UTF-8 is lower-cased as ASCII only.
std::string lowercase_text(std::string_view text);

}  // namespace penrill::print
