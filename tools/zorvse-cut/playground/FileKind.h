// What an uploaded body that is not a PNG or JPEG file is, in plain words,
// from its first bytes: another picture format, a form sent without its
// Content-Type, text, or something unknown.
#pragma once

#include <string>

// What the file is, to follow "the body" or its name in a message, e.g. "is
// a GIF picture; the playground takes PNG and JPEG files", or "is a
// multipart form sent as 'application/octet-stream' (send it as ...)".
// `contentType` is what the request said the bytes are.
std::string describeFileKind(const std::string& bytes, const std::string& contentType);
