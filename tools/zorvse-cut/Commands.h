// Subcommands of zorvse-cut. Each file registers one subcommand on the app;
// its callback sets the process exit code through `exitCode`.
#pragma once

#include <CLI/CLI.hpp>

void addBoxCommand(CLI::App& app, int& exitCode);
void addLivewireCommand(CLI::App& app, int& exitCode);
void addSessionCommand(CLI::App& app, int& exitCode);
#ifdef ZORVSE_CUT_SERVE
void addServeCommand(CLI::App& app, int& exitCode);
#endif
