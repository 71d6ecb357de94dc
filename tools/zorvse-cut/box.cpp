// zorvse-cut box: the object inside a rectangle.
#include "Commands.h"

void addBoxCommand(CLI::App& app, int& exitCode) {
    CLI::App* box =
        app.add_subcommand("box", "cut out the object inside a rectangle (not yet available)");
    box->callback([&exitCode] { exitCode = 2; });
}
