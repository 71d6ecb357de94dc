// zorvse-cut: cut objects out of photographs from the command line.
#include <CLI/CLI.hpp>

#include "Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"zorvse-cut: cut an object out of a photograph"};
    app.require_subcommand(1);
    int exitCode = 0;
    addBoxCommand(app, exitCode);
    addLivewireCommand(app, exitCode);
    addSessionCommand(app, exitCode);
#ifdef ZORVSE_CUT_SERVE
    addServeCommand(app, exitCode);
#endif
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return exitCode;
}
