// The runner of the browser edition. The page (src/host/web/page/page.js) prepares the play
// folder and calls these entries:
//
//   prism_run(arguments, replay)
//                               runs the system from PRZR with the web host until the PC is
//                               switched off or the program ends, recording the run's replay in
//                               /replays/last.replay; the host options come as one text, one
//                               argument a line (the page takes them from its address). With
//                               `replay` (a file the page wrote), watches that replay instead, in
//                               a scratch folder of its own, recording nothing
//   prism_check_file(name, bytes, size)
//                               the check an imported player's file must pass: 0, or the number
//                               of the error that stops the program's reader (-1: not a player's
//                               file at all)
//   prism_error_text(number)    the text of an error number ("Bad record number")
#include <emscripten.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "game/game.h"
#include "host/common/host.h"
#include "host/common/option_table.h"
#include "host/common/session.h"
#include "host/web/page.h"
#include "host/web/web_host.h"
#include "loader/loader.h"
#include "services/ascii.h"
#include "services/errors.h"
#include "services/machine.h"
#include "services/runner.h"

namespace {

// The play folder lives in the page's memory, kept in the browser's storage by the page; the
// programs' "executables" are marks in a folder of their own, where a hand-off looks for them.
constexpr const char* kPlayFolder = "/play";
constexpr const char* kProgramFolder = "/programs";
// Every run is recorded here; the page keeps the replay of the last one in the browser's storage.
constexpr const char* kReplayFolder = "/replays";
constexpr const char* kReplayFile = "/replays/last.replay";

constexpr const char* kCheckFolder = "/check";

// An imported file is checked in a folder of its own, on a machine of its own that runs no
// program, before anything of the play folder is touched.
std::optional<int> checkImportedFile(std::string_view name, std::string_view bytes) {
    // Only a plain DOS name can be a player's file, and only such a name becomes a path here.
    if (!pc::isPlainDosName(name)) return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(kCheckFolder, ec);
    fs::create_directories(kCheckFolder);
    // Stored as the programs store a file they create: the name in upper case.
    std::ofstream(fs::path(kCheckFolder) / pc::asciiUpper(name), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::optional<int> verdict;
    {
        pc::Machine machine;
        machine.files.setFolder(kCheckFolder);
        verdict = game::checkPlayersFile(machine, name);
        machine.files.shutdown();
    }
    fs::remove_all(kCheckFolder, ec);
    return verdict;
}

// Options that name a file have no place in a page: it writes nothing outside its play folder.
std::optional<std::string> refusedInThePage(const char* const* argv, int argc) {
    for (int i = 1; i < argc; ++i) {
        for (const host::OptionSpec& spec : host::optionTable()) {
            if (argv[i] != spec.name) continue;
            if (spec.hosts == host::OptionHosts::headless || spec.namesPath() || spec.name == "--headless") {
                return std::string(spec.name) + " is not for the browser edition";
            }
        }
    }
    return std::nullopt;
}

void prepareProgramFolder() {
    std::filesystem::create_directories(kProgramFolder);
    for (const char* program : {"PRZR", "bik1"}) std::ofstream(std::string(kProgramFolder) + "/" + program);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int prism_run(const char* arguments, const char* replay) {
    std::vector<std::string> words{"PRZR"};
    std::istringstream lines(arguments != nullptr ? arguments : "");
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) words.push_back(line);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    const int argc = static_cast<int>(argv.size());

    auto parsed = host::parseOptions(argc, argv.data());
    if (const auto refusal = refusedInThePage(argv.data(), argc)) parsed = *refusal;
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << message->c_str() << "\n";
        return host::kExitBadOptions;
    }
    host::Options options = std::get<host::Options>(parsed);
    const bool watching = replay != nullptr && *replay != '\0';
    // Set here, never from the address: the page names the only files a run may touch.
    if (watching) {
        options.replay = replay;
    } else {
        std::filesystem::create_directories(kReplayFolder);
        options.record = kReplayFile;
    }

    pc::ProgramTable programs;
    programs.add("PRZR", loader::makeLoader);
    programs.add("bik1", game::makeGame);
    prepareProgramFolder();
    // The messages of a replay watched (it went another way, ...) are the viewer's to read.
    const host::MessageSink messages = [watching](const std::string& text) {
        std::cerr << text << "\n";
        if (watching) host::page::say(text);
    };
    try {
        host::Session session(options, "PRZR", kPlayFolder, kProgramFolder);
        const std::unique_ptr<host::Host> host = host::makeWebHost(options);
        return session.run(*host, programs, messages);
    } catch (const host::SetupError& error) {
        std::cerr << error.what() << "\n";
        host::page::say(error.what());
        return host::kExitBadOptions;
    }
}

EMSCRIPTEN_KEEPALIVE int prism_check_file(const char* name, const std::uint8_t* bytes, int size) {
    const std::string_view content(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size > 0 ? size : 0));
    return checkImportedFile(name, content).value_or(-1);
}

EMSCRIPTEN_KEEPALIVE const char* prism_error_text(int number) {
    static std::string text;
    text = pc::errorText(number);
    return text.c_str();
}

}  // extern "C"
