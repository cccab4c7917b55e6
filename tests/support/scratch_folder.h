// Scratch folders and files: a fresh private folder for a machine's files, a machine that keeps its
// files there, and one reader of the programs run on a scratch file holding given bytes (the
// fuzz-ready form of every file reader).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "host/common/play_folder.h"
#include "services/machine.h"

namespace testing_support {

// A fresh private folder under the system's temporary folder, removed with everything in it when
// destroyed; empty when it could not be made. TMPDIR chooses the place; on a disk whose folder
// creation is slow, a memory file system (TMPDIR=/dev/shm) speeds a fuzzer up. The one a replay
// plays in.
using ScratchFolder = host::ScratchFolder;

// Runs `step` on a fresh machine whose folder is a scratch folder holding one file `name` with
// exactly `bytes`, with the machine's errors trapped. Returns the number of the error that
// stopped the step (0 when it ran through); `after`, when given, receives the file's bytes
// afterwards (empty when the step removed it). It ends no program and throws nothing of the
// machine's, whatever the bytes.
// A machine whose files live in a fresh scratch folder, and that folder's files by their exact host
// names: the fixture of the tests of one file format. The folder is empty when it could not be
// made (a fixture asserts that before its cases run).
struct ScratchMachine {
    explicit ScratchMachine(pc::MachineConfig config = {});

    std::string bytesOf(const std::string& hostName) const;
    void put(const std::string& hostName, std::string_view bytes) const;
    bool hostHas(const std::string& hostName) const;

    ScratchFolder scratch;
    pc::Machine machine;
};

int runOnScratchFile(std::string_view name, std::string_view bytes, const std::function<void(pc::Machine&)>& step,
                     std::string* after = nullptr);

}  // namespace testing_support
