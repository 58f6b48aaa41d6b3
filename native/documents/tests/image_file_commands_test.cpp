/*
 * Checks how image paths map to MIME types and how files become data URLs. The type comes from the
 * name alone, so the first test needs no files; the others use small, sparse and special files to
 * cover encoding, refusals and the size limit. Reads that might stall run under a time limit.
 */
#include "documents/image_file_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace penrill::documents {
namespace {

using testing::put_file;
using testing::sparse_file;
using testing::TempFolder;

std::string error_of(const Result<std::string>& r) { return r ? "<ok>" : r.error().text; }

TEST(ImageMimeType, ChosenByTheFoldedEndingAlone) {
    struct Case {
        std::string path;
        std::string mime;
    };
    // The dot is part of the ending: ".png" counts but "png" does not. Only the last ending
    // matters, and ".gi" and the empty path are shorter than any known one.
    const std::vector<Case> cases = {
        {"/a/b.png", "image/png"},   {"/a/b.JPG", "image/jpeg"},   {"/a/b.JpEg", "image/jpeg"},
        {"/a/b.gif", "image/gif"},   {"/a/b.webp", "image/webp"},  {"/a/b.SVG", "image/svg+xml"},
        {"/a/b.bmp", "image/bmp"},   {"/a/b.avif", "image/avif"},  {".png", "image/png"},
        {"/a/b.tiff", ""},           {"/a/b.png.txt", ""},         {"png", ""},
        {".gi", ""},                 {"", ""},                     {"/a/b.pn", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(image_mime_type(c.path), c.mime) << c.path;
}

TEST(ReadImageDataUrl, EncodesBytesOrAnswersTheFailure) {
    TempFolder dir;
    put_file(dir / "empty.png", "");
    put_file(dir / "hello.PNG", "hello");
    put_file(dir / "PHOTO.JPEG", std::string("\xff\xd8\xff\x00\x01", 5));
    put_file(dir / "text.txt", "hi");
    std::filesystem::create_directory(dir / "folder.gif");
    // A picture that is a pipe with no writer: reading it must not wait.
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0644), 0);

    struct Case {
        std::string path;
        std::string answer;
    };
    // "hello" is five bytes, so its last group holds two and ends in one "=". "a.b" does not exist
    // but is still called unsupported, which shows that the ending is checked before the disk. The
    // last path has a NUL before ".png", so its ending passes and the NUL itself must be reported.
    const std::vector<Case> cases = {
        {dir / "empty.png", "data:image/png;base64,"},
        {dir / "hello.PNG", "data:image/png;base64,aGVsbG8="},
        {dir / "PHOTO.JPEG", "data:image/jpeg;base64,/9j/AAE="},
        {dir / "text.txt", "That file is not a supported image."},
        {"a.b", "That file is not a supported image."},
        {dir / "missing.webp", "No such file or directory (os error 2)"},
        {dir / "folder.gif", "That path is not a file."},
        {dir / "pipe.png", "That path is not a file."},
        {std::string(dir / "x") + std::string("\0.png", 5), "file name contained an unexpected NUL byte"},
    };
    for (const auto& c : cases) {
        auto got = testing::answer_within(2, [&] {
            auto url = read_image_data_url(c.path);
            return url ? url.value() : url.error().text;
        });
        // A read that never returns gives no value and shows up as "blocked" instead of hanging
        // the whole run.
        EXPECT_EQ(got.value_or("blocked"), c.answer) << c.path;
    }
}

TEST(ReadImageDataUrl, LimitIsExactlyTwelveMebibytesAndEndlessSourcesAreRefused) {
    TempFolder dir;
    sparse_file(dir / "at.bmp", kImageLimitBytes);
    auto at = read_image_data_url(dir / "at.bmp");
    ASSERT_TRUE(at) << at.error().text;
    const std::string prefix = "data:image/bmp;base64,";
    ASSERT_EQ(at.value().substr(0, prefix.size()), prefix);
    // Twelve mebibytes divide evenly by 3, so every three bytes give four characters and no
    // padding follows.
    EXPECT_EQ(at.value().size() - prefix.size(), kImageLimitBytes / 3 * 4);
    // A sparse file reads as zero bytes, and six zero bits encode as "A".
    EXPECT_EQ(at.value().substr(prefix.size(), 8), "AAAAAAAA");

    // One byte more than the limit is enough to be refused.
    sparse_file(dir / "over.bmp", kImageLimitBytes + 1);
    EXPECT_EQ(error_of(read_image_data_url(dir / "over.bmp")), "That image is larger than 12 MB.");

    // A device has no size to check and could feed the read forever: it is never read.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.png");
    EXPECT_EQ(error_of(read_image_data_url(dir / "zero.png")), "That path is not a file.");
}

}  // namespace
}  // namespace penrill::documents
