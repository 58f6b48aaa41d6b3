#include "documents/image_file_commands.h"

#include <glib.h>

#include "documents/file_io.h"
#include "documents/regular_file.h"

namespace penrill::documents {

namespace {

struct ImageType {
    std::string_view ending;
    std::string_view mime;
};

constexpr ImageType kImageTypes[] = {
    {".png", "image/png"},   {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},   {".gif", "image/gif"},
    {".webp", "image/webp"}, {".svg", "image/svg+xml"}, {".bmp", "image/bmp"}, {".avif", "image/avif"},
};

bool ends_with_folded(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    text = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (g_ascii_tolower(text[i]) != ending[i]) return false;
    }
    return true;
}

void append_base64(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    // GLib's documented bound for one step plus the closing call.
    out.resize(start + (bytes.size() / 3 + 1) * 4 + 4);
    gint state = 0, save = 0;
    auto* dest = reinterpret_cast<gchar*>(out.data() + start);
    gsize written = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE, dest,
                                         &state, &save);
    written += g_base64_encode_close(FALSE, dest + written, &state, &save);
    out.resize(start + written);
}

}  // namespace

std::string_view image_mime_type(std::string_view path) {
    if (path.size() < 4) return {};
    for (const auto& type : kImageTypes) {
        if (ends_with_folded(path, type.ending)) return type.mime;
    }
    return {};
}

Result<std::string> read_image_data_url(std::string_view path) {
    const std::string_view mime = image_mime_type(path);
    if (mime.empty()) return CommandError{std::string(kNotAnImageText)};
    auto file = open_regular_file(path, kImageLimitBytes, kImageTooLargeText);
    if (!file) return file.error();
    // The capped read still stops a file that grew past the limit since it was opened.
    bool too_large = false;
    auto bytes = read_fd_capped(file.value().fd.get(), kImageLimitBytes, file.value().size, too_large);
    if (!bytes) return bytes.error();
    if (too_large) return CommandError{std::string(kImageTooLargeText)};

    std::string url = "data:";
    url.append(mime);
    url += ";base64,";
    append_base64(url, bytes.value());
    return url;
}

}  // namespace penrill::documents
