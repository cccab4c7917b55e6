// Programs for runs of part of the system: a plain function of the machine run as a program, and
// a stand-in that ends the run as soon as it starts (the loader, when a rig runs the game alone).
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "services/errors.h"
#include "services/runner.h"

namespace testing_support {

// A program given as a plain function of the machine: the small programs that tests, fuzz
// targets and benchmarks run in place of the loader and the game.
inline pc::ProgramFactory programOf(std::function<void(pc::Machine&)> body) {
    class FunctionProgram final : public pc::Program {
    public:
        FunctionProgram(pc::Machine& machine, std::function<void(pc::Machine&)> body)
            : machine_(machine), body_(std::move(body)) {}
        void run() override { body_(machine_); }

    private:
        pc::Machine& machine_;
        std::function<void(pc::Machine&)> body_;
    };
    return [body = std::move(body)](pc::Machine& m) -> std::unique_ptr<pc::Program> {
        return std::make_unique<FunctionProgram>(m, body);
    };
}

// Ends the run with `status` (a ProgramExit) when started.
inline pc::ProgramFactory standIn(int status) {
    class StandIn final : public pc::Program {
    public:
        explicit StandIn(int status) : status_(status) {}
        void run() override { throw pc::ProgramExit{status_}; }

    private:
        int status_;
    };
    return [status](pc::Machine&) -> std::unique_ptr<pc::Program> { return std::make_unique<StandIn>(status); };
}

}  // namespace testing_support
