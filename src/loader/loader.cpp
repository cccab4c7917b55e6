// Placeholder until the loader lands: shows that PRZR started.
#include "loader/loader.h"

#include "services/machine.h"

namespace loader {

namespace {
class Placeholder final : public pc::Program {
public:
    explicit Placeholder(pc::Machine& m) : m_(m) {}
    void run() override { m_.display.printLine("PRZR"); }

private:
    pc::Machine& m_;
};
}  // namespace

std::unique_ptr<pc::Program> makeLoader(pc::Machine& machine) { return std::make_unique<Placeholder>(machine); }

}  // namespace loader
