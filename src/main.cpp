// The runner: the name this process was started under picks the first program.
#include <filesystem>
#include <iostream>

#include "game/game.h"
#include "loader/loader.h"
#include "services/machine.h"

int main(int, char** argv) {
    pc::ProgramTable programs;
    programs.add("PRZR", loader::makeLoader);
    programs.add("bik1", game::makeGame);
    pc::Machine machine;
    machine.setNoticeSink([](const std::string& notice) { std::cerr << notice << '\n'; });
    const std::string first = std::filesystem::path(argv[0]).filename().string();
    return pc::runSystem(machine, programs, first).exitStatus;
}
