/*
 * Gives a machine a scratch folder to work in and runs single steps on a file with given bytes,
 * turning failures into error numbers.
 */
#include "support/scratch_folder.h"

#include "services/ascii.h"
#include "services/errors.h"
#include "services/files.h"
#include "shared/players_files.h"
#include "support/file_bytes.h"

#include <utility>

namespace testing_support {

namespace fs = std::filesystem;

ScratchMachine::ScratchMachine(pc::MachineConfig config) : machine(std::move(config)) {
    // The machine keeps the folder it was made with when no scratch folder could be made.
    if (!scratch.path().empty()) machine.files.setFolder(scratch.path());
}

std::string ScratchMachine::bytesOf(const std::string& hostName) const { return readBytes(scratch.path() / hostName); }

void ScratchMachine::put(const std::string& hostName, std::string_view bytes) const {
    writeBytes(scratch.path() / hostName, bytes);
}

bool ScratchMachine::hostHas(const std::string& hostName) const { return fs::exists(scratch.path() / hostName); }

int runOnScratchFile(std::string_view name, std::string_view bytes, const std::function<void(pc::Machine&)>& step,
                     std::string* after) {
    // Cleared first, so each early return leaves it empty.
    if (after != nullptr) after->clear();
    if (!pc::isPlainDosName(name)) return pc::kBadFileName;
    ScratchFolder scratch;
    if (scratch.path().empty()) return pc::kDeviceIoError;
    // Stored as the programs store a file they create: the name in upper case.
    const fs::path path = scratch.path() / pc::asciiUpper(name);
    writeBytes(path, bytes);
    std::error_code ec;
    // Catches a write that fell short; the step would otherwise run on other bytes than those
    // given.
    if (fs::file_size(path, ec) != bytes.size() || ec) return pc::kDeviceIoError;
    pc::Machine machine;
    machine.files.setFolder(scratch.path());
    const int error = shared::readerError(machine, [&] { step(machine); });
    // Shut down before the file is read back, so the machine is done with it.
    machine.files.shutdown();
    if (after != nullptr && fs::exists(path, ec)) *after = readBytes(path);
    return error;
}

}  // namespace testing_support
