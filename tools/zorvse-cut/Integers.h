// Integers as the user types them, on the command line and in scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// `text` as a 32-bit integer with nothing around it. Otherwise nullopt, and
// `error` says why: "'5.5' is not an integer", "'99999999999' is too large
// for an integer (at most 2147483647)" or the same for too small.
std::optional<int32_t> parseInteger(std::string_view text, std::string& error);
