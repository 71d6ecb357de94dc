/*
 * Both functions set the same library log priority: quietLibraryLog's choice holds until the
 * flag's callback, run during command-line parsing, replaces it.
 */
#include "Verbosity.h"

#include "ZORVSE_Lib.h"

namespace {

// The library's log priorities (see setLogPriority).
constexpr int kLogInfo = 4;
constexpr int kLogWarning = 5;

}  // namespace

void quietLibraryLog() {
    setLogPriority(kLogWarning);
}

void addVerboseFlag(CLI::App& command) {
    command.add_flag_callback(
        "--verbose", [] { setLogPriority(kLogInfo); },
        "also show the library's info lines (by default only its warnings and errors)");
}
