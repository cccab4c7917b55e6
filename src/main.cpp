// The runner: the name this process was started under picks the first program; the host
// options pick how the machine is presented and driven.
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <variant>

#include "game/game.h"
#include "host/common/host.h"
#include "host/common/session.h"
#include "loader/loader.h"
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

    try {
        // The replay to play back is read and checked before a window opens.
        host::Session session(options, first);
        std::unique_ptr<host::Host> host;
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
        return session.run(*host, programs, host::stderrSink());
    } catch (const host::SetupError& error) {
        std::cerr << first << ": " << error.what() << '\n';
        return host::kExitBadOptions;
    }
}
