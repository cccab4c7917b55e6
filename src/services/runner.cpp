#include "services/runner.h"

#include <algorithm>
#include <cctype>

#include "services/machine.h"

namespace pc {

namespace {
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}
}  // namespace

void ProgramTable::add(std::string name, ProgramFactory factory) { byUpperName_[upper(std::move(name))] = std::move(factory); }

const ProgramFactory* ProgramTable::find(const std::string& name) const {
    const auto it = byUpperName_.find(upper(name));
    return it == byUpperName_.end() ? nullptr : &it->second;
}

RunResult runSystem(Machine& machine, const ProgramTable& programs, const std::string& first) {
    RunResult result;
    std::string next = first;
    for (;;) {
        const ProgramFactory* factory = programs.find(next);
        result.lastProgram = next;
        if (factory == nullptr) {
            result.exitStatus = 1;
            return result;
        }
        machine.beginProgram();
        try {
            std::unique_ptr<Program> program = (*factory)(machine);
            program->run();
            // Reaching the end of the steps ends the program as endProgram does.
            machine.endOfProgram(/*restoreDisplay=*/true, /*lineBreak=*/false);
            result.exitStatus = 0;
            return result;
        } catch (const HandOff& handOff) {
            next = handOff.program;
        } catch (const ProgramExit& exit) {
            result.exitStatus = exit.status;
            return result;
        } catch (const PowerOff& off) {
            // Nothing written to a file still open for output reaches the disk; then release
            // what the program left installed (its handlers and hooks refer to it).
            machine.files.powerCut();
            machine.endOfProgram(/*restoreDisplay=*/false, /*lineBreak=*/false);
            result.poweredOff = true;
            result.exitStatus = off.exitStatus;
            return result;
        }
    }
}

}  // namespace pc
