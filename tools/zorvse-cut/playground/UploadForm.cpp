/*
 * Finds the picture's bytes in an upload request and points to them without copying, so the
 * request must outlive the result.
 */
#include "UploadForm.h"

namespace {

constexpr const char* kFileField = "file";

UploadFile refused(const std::string& error) {
    UploadFile f;
    f.status = 400;
    f.error = "upload: " + error;
    return f;
}

}  // namespace

UploadFile uploadFile(const httplib::Request& request) {
    if (!request.is_multipart_form_data()) {
        UploadFile f;
        f.bytes = &request.body;
        f.contentType = request.get_header_value("Content-Type");
        return f;
    }
    const httplib::MultipartFormDataMap& parts = request.files;
    // The parts are a multimap, so one name can occur several times.
    const size_t named = parts.count(kFileField);
    if (parts.empty())
        return refused(
            "the form has no parts: send the picture as a file field, as curl -F "
            "file=@photo.png does");
    if (named > 1)
        return refused("the form has " + std::to_string(named) +
                       " parts named \"file\": send one picture at a time");
    // A single part is accepted under whatever name it has; with more, the choice would be a
    // guess, so the error lists the names found, as in "a", "b".
    if (named == 0 && parts.size() > 1) {
        std::string names;
        for (const auto& [name, part] : parts)
            names += (names.empty() ? "\"" : ", \"") + name + "\"";
        return refused("the form has " + std::to_string(parts.size()) + " parts (" + names +
                       ") and none named \"file\": send the picture in a field named \"file\"");
    }
    // The checks above leave either exactly one "file" part or exactly one part in all, so neither
    // find() nor begin() can be end().
    const httplib::MultipartFormData& part =
        named == 1 ? parts.find(kFileField)->second : parts.begin()->second;
    UploadFile f;
    f.bytes = &part.content;
    f.name = part.filename.empty() ? part.name : part.filename;
    f.contentType = part.content_type;
    return f;
}
