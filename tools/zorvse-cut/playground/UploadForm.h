// The picture file of an upload request: the body itself, or the file part
// of a multipart form (what HTML forms and `curl -F file=@photo.png` send).
#pragma once

#include <httplib.h>

#include <string>

struct UploadFile {
    const std::string* bytes = nullptr;  // into the request; null on failure
    std::string name;                    // the file's name in a form, else ""
    std::string contentType;             // the body's or the part's Content-Type
    int status = 200;                    // 400 on failure
    std::string error;                   // "" on success
};

// A form's part named "file", or else its one part: a form with no part,
// or with several and none named "file", is refused (400).
UploadFile uploadFile(const httplib::Request& request);
