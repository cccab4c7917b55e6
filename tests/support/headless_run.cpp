/*
 * Ties a headless host, a machine and a set of programs together for a run. The host is made first
 * because it adjusts the configuration the machine is built from. run() then wires the two, runs
 * the programs, lets the host finish and drops the wiring.
 */
#include "support/headless_run.h"

#include "support/file_bytes.h"

namespace testing_support {

namespace {

pc::MachineConfig configFor(host::Host& host, const host::Options& options) {
    pc::MachineConfig config = host::machineConfig(options);
    host.adjustConfig(config);
    return config;
}

}  // namespace

HeadlessRun::HeadlessRun(const host::Options& options, const std::filesystem::path& folder)
    : host_(host::makeHeadlessHost(options, [this](const std::string& m) { messages.push_back(m); })),
      machine_(configFor(*host_, options)) {
    if (!folder.empty()) machine_.files.setFolder(folder);
    machine_.setNoticeSink([this](const std::string& notice) { messages.push_back(notice); });
}

void HeadlessRun::startHost() {
    // Does nothing when already wired, so run() may follow an explicit startHost().
    if (!hosted_) hosted_.emplace(*host_, machine_);
}

host::HostedResult HeadlessRun::run(const pc::ProgramTable& programs, const std::string& first) {
    startHost();
    host::HostedResult hosted;
    try {
        hosted.result = pc::runSystem(machine_, programs, first);
    } catch (...) {
        messages.push_back("an exception escaped the programs");
        hosted.result.exitStatus = kEscaped;
    }
    hosted.status = hosted_->finish(hosted.result);
    // Dropped only after finish() has used it; a later run wires anew.
    hosted_.reset();
    return hosted;
}

bool copyScript(const std::filesystem::path& source, const std::filesystem::path& to,
                const std::map<std::string, std::string>& values) {
    std::string text = readBytes(source);
    for (const auto& [placeholder, value] : values) {
        // The search resumes behind the inserted value, so a value containing its own placeholder
        // is not replaced again without end.
        for (std::size_t at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size())) {
            text.replace(at, placeholder.size(), value);
        }
    }
    writeBytes(to, text);
    return !text.empty();
}

}  // namespace testing_support
