// zorvse-cut livewire: the cheapest path along edges between two points.
#include "Commands.h"

void addLivewireCommand(CLI::App& app, int& exitCode) {
    CLI::App* lw = app.add_subcommand(
        "livewire", "trace the cheapest path between two points (not yet available)");
    lw->callback([&exitCode] { exitCode = 2; });
}
