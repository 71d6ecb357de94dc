// zorvse-cut: cut objects out of photographs from the command line.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "Commands.h"
#include "ExitStatus.h"
#include "Verbosity.h"

int main(int argc, char** argv) {
    // Each printed line goes out at once, so that it keeps its place among
    // the messages and log lines written to standard error, also when both
    // streams go to one file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    quietLibraryLog();

    CLI::App app{"zorvse-cut: cut an object out of a photograph"};
    app.require_subcommand(1);
    app.footer(
        "Each subcommand's --help lists its exit statuses; a bad command line exits with 2.\n");
    addVerboseFlag(app);
    int exitCode = kExitSuccess;
    addBoxCommand(app, exitCode);
    addLivewireCommand(app, exitCode);
    addSessionCommand(app, exitCode);
#ifdef ZORVSE_CUT_SERVE
    addServeCommand(app, exitCode);
#endif
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        addVerboseFlag(*command);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help answers with 0; every other parse error is a usage error.
        return app.exit(e) == 0 ? kExitSuccess : kExitUsage;
    }
    return exitCode;
}
