// mksetup: builds Pinemarsh setup stubs and inspects archive-bearing files.
#include <iostream>

#include "builder/commands.h"

int main(int argc, char** argv)
{
    CLI::App app{"mksetup " PINEMARSH_VERSION ": build and inspect Pinemarsh setup programs"};
    app.set_version_flag("--version", "mksetup " PINEMARSH_VERSION);
    app.require_subcommand(1);
    AddInspectCommands(app);
    AddStreamCommands(app);
    AddBuildCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const CommandError& e) {
        std::cerr << "mksetup: " << e.message << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Whatever a library throws still ends in one line and exit 1.
        std::cerr << "mksetup: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
