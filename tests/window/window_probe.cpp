// A tiny program run through the window host by the window smoke test.
//
//   window_probe smoke [host options]  blue screen, "READY" on stdout; every key is echoed to
//                                      stdout as "KEY" and its bytes and turns the screen red;
//                                      "q" ends the program normally
//   window_probe stop [host options]   a line of text, then a stop (status 1)
//   window_probe tone [host options]   a 440 Hz tone switched on and off through the ports every
//                                      250 ms for 5 s (audio latency and underrun figures)
#include <cstdio>
#include <iostream>
#include <string>
#include <variant>

#include "host/common/host.h"
#include "host/sdl/sdl_host.h"
#include "services/machine.h"
#include "services/runner.h"

namespace {

class Probe final : public pc::Program {
public:
    Probe(pc::Machine& machine, std::string mode) : m_(machine), mode_(std::move(mode)) {}

    void run() override {
        if (mode_ == "stop") {
            m_.setLine(10);
            m_.text.print("PROBE STOPPING");
            m_.stopProgram();
        }
        if (mode_ == "tone") return tone();
        m_.display.setColour(15, 1);
        m_.display.clearScreen();
        m_.text.print("PROBE READY");
        announce("READY");
        for (;;) {
            const std::string key = m_.input.readKeyNoWait();
            if (key.empty()) continue;
            std::string line = "KEY";
            for (unsigned char c : key) line += " " + std::to_string(c);
            announce(line);
            if (key == "q") return;
            m_.display.setColour(15, 4);
            m_.display.clearScreen();
            m_.text.print(line);
        }
    }

private:
    static void announce(const std::string& line) {
        std::cout << line << std::endl;  // flushed: the test reads it while the probe runs
    }

    void tone() {
        const std::uint8_t kept = m_.inPort(0x61);
        constexpr auto kDivisor = static_cast<std::uint16_t>(pc::kTimerInputHz / 440);
        m_.outPort(0x43, 0xB6);
        m_.outPort(0x42, kDivisor & 0xFF);
        m_.outPort(0x42, kDivisor >> 8);
        for (int i = 0; i < 20; ++i) {
            m_.outPort(0x61, i % 2 == 0 ? kept | 3 : kept);
            const pc::Micros until = m_.now() + 250000;
            while (m_.now() < until) m_.poll();
        }
        m_.outPort(0x61, kept);
    }

    pc::Machine& m_;
    std::string mode_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: window_probe smoke|stop|tone [host options]\n";
        return 2;
    }
    const std::string mode = argv[1];
    // The host options follow the mode (parseOptions skips its first argument).
    auto parsed = host::parseOptions(argc - 1, argv + 1);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << *message << '\n';
        return 2;
    }
    std::unique_ptr<host::Host> host;
    try {
        host = host::makeSdlHost(std::get<host::Options>(parsed));
    } catch (const host::SetupError& error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
    pc::MachineConfig config = host::machineConfig(std::get<host::Options>(parsed));
    host->adjustConfig(config);
    pc::Machine machine(config);
    machine.setNoticeSink([](const std::string& notice) { std::cerr << notice << '\n'; });
    pc::ProgramTable programs;
    programs.add("PROBE", [mode](pc::Machine& m) { return std::make_unique<Probe>(m, mode); });
    return host::runHosted(*host, machine, programs, "PROBE").status;
}
