/*
 * Switches the library's log between silence and info level.
 */
#include "Verbosity.h"

#include "ZORVSE_Lib.h"

namespace {

// The library's log priorities (see setLogPriority).
constexpr int kLogInfo = 4;
constexpr int kLogNothing = 7;

}  // namespace

void quietLibraryLog() {
    setLogPriority(kLogNothing);
}

void addVerboseFlag(CLI::App& command) {
    // Runs while the command line is parsed, so a later quietLibraryLog() would undo it.
    command.add_flag_callback(
        "--verbose", [] { setLogPriority(kLogInfo); },
        "also show the library's own log lines (info, warnings, errors); by default the tool "
        "alone says what happened");
}
