// Placeholder: the file services are being written; this keeps the tree building.
#include "services/files.h"

#include "services/machine.h"

#include <fstream>
#include <iterator>

namespace pc {

struct Files::State {
    std::filesystem::path folder = ".";
};

Files::Files(Machine& machine) : machine_(machine), state_(std::make_unique<State>()) {}
Files::~Files() = default;
void Files::setFolder(std::filesystem::path folder) { state_->folder = std::move(folder); }
const std::filesystem::path& Files::folder() const { return state_->folder; }
void Files::open(std::string_view, int, FileMode, int) { machine_.raise(kFileNotFound); }
void Files::close(int) { machine_.poll(); }
void Files::closeAll() { machine_.poll(); }
void Files::writeItems(int, std::initializer_list<FileItem>) { machine_.raise(kBadFileNumber); }
int Files::readInteger(int) { machine_.raise(kBadFileNumber); }
float Files::readReal(int) { machine_.raise(kBadFileNumber); }
std::string Files::readString(int) { machine_.raise(kBadFileNumber); }
bool Files::atEndOfFile(int) { machine_.raise(kBadFileNumber); }
std::vector<FieldRef> Files::defineFields(int, std::initializer_list<int>) { machine_.raise(kBadFileNumber); }
std::string Files::field(const FieldRef&) const { return {}; }
void Files::setField(const FieldRef&, std::string_view) {}
void Files::readRecord(int, int) { machine_.raise(kBadFileNumber); }
void Files::writeRecord(int, int) { machine_.raise(kBadFileNumber); }
void Files::deleteFile(std::string_view) { machine_.raise(kFileNotFound); }
void Files::renameFile(std::string_view, std::string_view) { machine_.raise(kFileNotFound); }
bool Files::exists(std::string_view) const { return false; }
std::vector<std::uint8_t> Files::readAll(std::string_view name) {
    std::ifstream in(state_->folder / std::string(name), std::ios::binary);
    if (!in) machine_.raise(kFileNotFound);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void Files::shutdown() {}

std::string encodeInteger(std::int16_t value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }
std::string encodeReal(float) { return std::string(4, '\0'); }
std::int16_t decodeInteger(Machine& machine, std::string_view) { machine.raise(kIllegalFunctionCall); }
float decodeReal(Machine& machine, std::string_view) { machine.raise(kIllegalFunctionCall); }

}  // namespace pc
