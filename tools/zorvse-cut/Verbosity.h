// How much of the library's log reaches the console: none of it by default,
// where the tool says what happened in its own words, and every line (info,
// warnings, errors) with --verbose.
#pragma once

#include <CLI/CLI.hpp>

// Keeps the library's log lines off the console (the default of every subcommand).
void quietLibraryLog();

// Adds --verbose to a command: the library's own log lines are shown.
void addVerboseFlag(CLI::App& command);
