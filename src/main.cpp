// The runner: the name this process was started under picks the first program; the host
// options pick how the machine is presented and driven.
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <variant>

#include "game/game.h"
#include "host/common/host.h"
#include "loader/loader.h"
#include "services/machine.h"
#include "services/runner.h"

#if defined(PRISM_HAVE_SDL)
#include "host/sdl/sdl_host.h"
#endif

int main(int argc, char** argv) {
    pc::ProgramTable programs;
    programs.add("PRZR", loader::makeLoader);
    programs.add("bik1", game::makeGame);
    const std::string first = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string();
    if (programs.find(first) == nullptr) {
        std::cerr << "prism: started as \"" << first << "\"; the executable must be called PRZR or bik1\n";
        return host::kExitBadOptions;
    }

    auto parsed = host::parseOptions(argc, argv);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << first << ": " << *message << "\n(" << first << " --help lists the options)\n";
        return host::kExitBadOptions;
    }
    const host::Options& options = std::get<host::Options>(parsed);
    if (options.help) {
        std::cout << host::optionsUsage();
        return host::kExitNormal;
    }

    std::unique_ptr<host::Host> host;
    try {
        if (options.headless) {
            host = host::makeHeadlessHost(options);
        } else {
#if defined(PRISM_HAVE_SDL)
            host = host::makeSdlHost(options);
#else
            std::cerr << first << ": this build has no window; run it with --headless\n";
            return host::kExitBadOptions;
#endif
        }
    } catch (const host::SetupError& error) {
        std::cerr << first << ": " << error.what() << '\n';
        return host::kExitBadOptions;
    }

    pc::MachineConfig config = host::machineConfig(options);
    host->adjustConfig(config);
    // A hand-off checks that the other program's executable is in the current folder (the
    // machine's default program folder).
    pc::Machine machine(config);
    machine.setNoticeSink([](const std::string& notice) { std::cerr << notice << '\n'; });
    return host::runHosted(*host, machine, programs, first).status;
}
