// Programs for runs of part of the system: a stand-in that ends the run as soon as it starts (the
// loader, when a rig runs the game alone).
#pragma once

#include <memory>

#include "services/errors.h"
#include "services/runner.h"

namespace testing_support {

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
