#pragma once
// Local images that a document shows, answered as data URLs.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace penrill::documents {

/// Largest image answered, in bytes of file content.
inline constexpr std::size_t kImageLimitBytes = 12582912;

inline constexpr std::string_view kNotAnImageText = "That file is not a supported image.";
inline constexpr std::string_view kImageTooLargeText = "That image is larger than 12 MB.";

/// The MIME type for the path's ending (ASCII case ignored), or empty when it is not an image name.
std::string_view image_mime_type(std::string_view path);

/// "data:<type>;base64,<file bytes in Base64>" for the image at `path`.
Result<std::string> read_image_data_url(std::string_view path);

}  // namespace penrill::documents
