// How much of the library's log reaches the console: warnings and errors
// only, unless the user asks for the info lines too with --verbose.
#pragma once

#include <CLI/CLI.hpp>

// Shows only the library's warnings and errors (the default of every subcommand).
void quietLibraryLog();

// Adds --verbose to a command: the library's info lines are shown as well.
void addVerboseFlag(CLI::App& command);
