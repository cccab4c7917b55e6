// The runner: starts a program of the system on the machine and carries out hand-offs.
//
// A hand-off does not start a new process. The running program unwinds (HandOff), the machine
// is reset as the hand-off rules say (Machine::handOff did that before throwing), and the other
// program starts from its first step on the same machine, in the same window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace pc {

class Machine;

class Program {
public:
    virtual ~Program() = default;
    // Runs the program from its first step. It ends by throwing HandOff, ProgramExit or
    // PowerOff; returning counts as reaching the end of the program (a normal end).
    virtual void run() = 0;
};

using ProgramFactory = std::function<std::unique_ptr<Program>(Machine&)>;

// Program names are matched without regard to case ("BIK1" starts bik1).
class ProgramTable {
public:
    void add(std::string name, ProgramFactory factory);
    const ProgramFactory* find(const std::string& name) const;

private:
    std::map<std::string, ProgramFactory> byUpperName_;
};

struct RunResult {
    int exitStatus = 0;       // 0 normal end, 1 stop or unhandled error, or the PowerOff status
    bool poweredOff = false;  // the host switched the machine off (window closed, script ended)
    std::string lastProgram;
};

// Runs `first` and every program it hands over to, until one ends or the machine is switched
// off. A name the table does not know ends the run with status 1.
RunResult runSystem(Machine& machine, const ProgramTable& programs, const std::string& first);

}  // namespace pc
