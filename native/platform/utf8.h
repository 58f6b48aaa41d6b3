#pragma once
// UTF-8 checks for file texts and file names.
#include <string>
#include <string_view>

namespace penrill {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with each ill-formed sequence replaced by U+FFFD (maximal subparts, as Unicode recommends).
std::string lossy_utf8(std::string_view bytes);

}  // namespace penrill
