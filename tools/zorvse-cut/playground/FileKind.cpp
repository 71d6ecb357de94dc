/*
 * Tries an upload's bytes against one clue after another and returns the phrase for the first that
 * fits. Known signatures come first, then a form's boundary and part header, then whether the
 * start is printable at all. Only printable bodies are told apart further, as JSON, markup or
 * plain text.
 */
#include "FileKind.h"

#include <algorithm>
#include <string_view>

using namespace std::string_view_literals;

namespace {

struct Signature {
    // The sv literals keep zero bytes, so "II*\0" is four bytes long; a plain C string would end
    // at its first zero.
    std::string_view bytes;
    size_t at;
    const char* kind;
};

// Files other than PNG and JPEG that a user may take for a photo, by the
// bytes they start with (at `at`).
constexpr Signature kSignatures[] = {
    {"GIF87a"sv, 0, "a GIF picture"},       {"GIF89a"sv, 0, "a GIF picture"},
    {"WEBP"sv, 8, "a WebP picture"},        {"BM"sv, 0, "a BMP picture"},
    {"II*\0"sv, 0, "a TIFF picture"},       {"MM\0*"sv, 0, "a TIFF picture"},
    {"ftypheic"sv, 4, "an HEIC picture"},   {"ftypheix"sv, 4, "an HEIC picture"},
    {"ftypmif1"sv, 4, "an HEIF picture"},   {"ftypavif"sv, 4, "an AVIF picture"},
    {"\xff\x0a"sv, 0, "a JPEG XL picture"}, {"\0\0\0\x0cJXL "sv, 0, "a JPEG XL picture"},
    {"\0\0\1\0"sv, 0, "an icon (ICO)"},     {"8BPS"sv, 0, "a Photoshop file"},
    {"%PDF"sv, 0, "a PDF document"},
};

// The marker of a form part's headers, which follow the boundary line.
constexpr std::string_view kFormPart = "Content-Disposition: form-data"sv;

// Printable text (ASCII or UTF-8) in the first kilobyte.
bool looksLikeText(std::string_view s) {
    s = s.substr(0, 1024);
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative without the cast and
        // fail the test.
        const unsigned char c = static_cast<unsigned char>(ch);
        return c >= 0x20 || c == '\n' || c == '\r' || c == '\t';
    });
}

}  // namespace

std::string describeFileKind(const std::string& bytes, const std::string& contentType) {
    const std::string_view b(bytes);
    const std::string takes = "; the playground takes PNG and JPEG files";
    // The size is tested first because substr() throws when it starts past the end: "WEBP" at 8
    // needs 12 bytes.
    for (const Signature& s : kSignatures)
        if (b.size() >= s.at + s.bytes.size() && b.substr(s.at, s.bytes.size()) == s.bytes)
            return std::string("is ") + s.kind + takes;
    if (b.substr(0, 2) == "--" && b.substr(0, 512).find(kFormPart) != std::string_view::npos)
        return "is a multipart form sent as " +
               (contentType.empty() ? std::string("a plain body") : "'" + contentType + "'") +
               ": send it as multipart/form-data (as curl -F file=@photo.png does), or send the "
               "file's bytes alone";
    // An empty body is answered here too, as looksLikeText() is false for it.
    if (!looksLikeText(b)) return "is not a picture file the playground can read" + takes;
    // A body of blanks alone gives npos, which must be ruled out before indexing; it ends up as
    // plain text.
    const size_t first = b.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (b[first] == '{' || b[first] == '['))
        return "is JSON text, not a picture file" + takes;
    if (first != std::string_view::npos && b[first] == '<')
        return "is HTML or XML text, not a picture file" + takes;
    return "is text, not a picture file" + takes;
}
