// The loader program PRZR: one Loader record for the run, and the main flow over it.
#include "loader/loader.h"

#include "loader/main_flow.h"
#include "loader/program.h"
#include "services/machine.h"

namespace loader {

void Loader::step(int line) {
    m.setLine(line);
    m.poll();
}

namespace {

class LoaderProgram final : public pc::Program {
public:
    explicit LoaderProgram(pc::Machine& m) : l_(m) {}
    void run() override { runLoader(l_); }

private:
    Loader l_;
};

}  // namespace

std::unique_ptr<pc::Program> makeLoader(pc::Machine& machine) { return std::make_unique<LoaderProgram>(machine); }

}  // namespace loader
