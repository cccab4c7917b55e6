// Image files (0xFD, segment, offset, length, bytes) as both programs use them: read into an
// array of a given size, then placed on the graphics screen. Whatever the file holds, loading
// and placing end with one of the machine's errors or draw within the screen; an image placed
// twice with XOR leaves the video memory exactly as it was.
//
// Input: byte 0 the mode (bit 0: 1 or 2) and the action (bits 1-3), bytes 1-2 x and 3-4 y
// (16-bit, low byte first), bytes 5-6 the array's size in bytes, the rest the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_rig.h"
#include "services/files.h"
#include "services/graphics.h"
#include "services/machine.h"
#include "support/scratch_folder.h"

namespace {

using fuzzrig::check;

constexpr pc::PutAction kActions[] = {pc::PutAction::Xor, pc::PutAction::Copy, pc::PutAction::InvertedCopy,
                                      pc::PutAction::Or, pc::PutAction::And};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzrig::Split in = fuzzrig::splitHead(data, size, 7);
    const auto* head = reinterpret_cast<const std::uint8_t*>(in.head.data());
    const int mode = (head[0] & 1) != 0 ? 2 : 1;
    const pc::PutAction action = kActions[(head[0] >> 1 & 7) % 5];
    const int x = static_cast<std::int16_t>(head[1] | head[2] << 8);
    const int y = static_cast<std::int16_t>(head[3] | head[4] << 8);
    const std::size_t capacity = static_cast<std::size_t>(head[5] | head[6] << 8);

    pc::ImageArray image(capacity);
    std::string before, afterTwice;
    const int error = testing_support::runOnScratchFile("IMAGE.SAV", in.rest, [&](pc::Machine& m) {
        m.display.setScreenMode(mode);
        m.graphics.fillBox(10, 10, 60, 60, 2);
        m.graphics.loadImageFile("image.sav", image);
        const auto& memory = m.adapter.memory();
        before.assign(memory.data(), memory.data() + pc::kVideoMemoryBytes);
        m.graphics.putImage(x, y, image, action);
        if (action == pc::PutAction::Xor) {
            m.graphics.putImage(x, y, image, action);
            afterTwice.assign(memory.data(), memory.data() + pc::kVideoMemoryBytes);
            check(afterTwice == before, "placing an image twice with XOR did not restore the screen");
        }
    });
    check(fuzzrig::isMachineError(error), "unknown error " + std::to_string(error));
    return 0;
}
