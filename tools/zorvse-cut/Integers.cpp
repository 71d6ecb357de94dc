/*
 * Parses a whole string as a decimal int32_t and words the error for the user, telling malformed
 * text apart from numbers out of range.
 */
#include "Integers.h"

#include <charconv>
#include <limits>
#include <system_error>

std::optional<int32_t> parseInteger(std::string_view text, std::string& error) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    const std::string quoted = "'" + std::string(text) + "'";
    // "5.5" stops at the dot, while empty text stops at its end with an error code, so both tests
    // are needed. Out-of-range digits followed by other characters also count as malformed.
    if (stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        error = quoted + " is not an integer";
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        error = text.front() == '-' ? quoted + " is too small for an integer (at least " +
                                          std::to_string(std::numeric_limits<int32_t>::min()) + ")"
                                    : quoted + " is too large for an integer (at most " +
                                          std::to_string(std::numeric_limits<int32_t>::max()) + ")";
        return std::nullopt;
    }
    return value;
}
