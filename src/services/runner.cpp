#include "services/runner.h"

#include "services/ascii.h"
#include "services/machine.h"

namespace pc {

void ProgramTable::add(std::string name, ProgramFactory factory) { byUpperName_[asciiUpper(name)] = std::move(factory); }

const ProgramFactory* ProgramTable::find(const std::string& name) const {
    const auto it = byUpperName_.find(asciiUpper(name));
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
