#include "services/files.h"

#include "services/ascii.h"
#include "services/machine.h"
#include "services/numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace pc {

namespace fs = std::filesystem;

namespace {

constexpr char kEndOfFileByte = 0x1A;

bool isNameCharacter(unsigned char c) {
    if (c >= 128) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isDeviceName(std::string_view base) {
    static constexpr std::array<std::string_view, 12> kDevices = {"CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1",
                                                                  "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
    const std::string upper = asciiUpper(base);
    return std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end();
}

// The DOS error number for a failed host call.
int dosErrorFor(int hostError, bool writing) {
    switch (hostError) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // past the largest file the host allows: the disk is full for this file
            return kDiskFull;
        case EROFS: return kDiskWriteProtect;
        case EACCES:
        case EPERM: return writing ? kDiskWriteProtect : kDeviceIoError;
        default: return kDeviceIoError;
    }
}

// An owned host file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes the descriptor; the host's error number, or 0.
    int close() {
        if (fd_ < 0) return 0;
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    void reset() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }
    int fd_ = -1;
};

// Writes all of `size` bytes at `offset`; the host's error number, or 0.
int writeAt(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return 0;
}

// Reads up to `size` bytes at `offset`; the count read goes to `got`. The host's error, or 0.
int readAt(int fd, char* data, std::size_t size, off_t offset, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

int readWhole(int fd, std::vector<std::uint8_t>& out) {
    out.clear();
    char chunk[8192];
    for (off_t offset = 0;;) {
        std::size_t got = 0;
        if (const int error = readAt(fd, chunk, sizeof chunk, offset, got)) return error;
        out.insert(out.end(), chunk, chunk + got);
        if (got < sizeof chunk) return 0;
        offset += static_cast<off_t>(got);
    }
}

struct OpenFile {
    FileMode mode = FileMode::Input;
    Descriptor fd;  // output and random files
    // Input: the whole content, read at the open, and the read position. `dataEnd` is the
    // physical end or the first 0x1A.
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    std::size_t dataEnd = 0;
    // Output: the bytes written so far (where the next line goes), the file they go to (beside
    // the folder's files, under a name no program can open) and the file it becomes on close.
    off_t size = 0;
    fs::path asidePath;
    fs::path finalPath;
    // Random: the record buffer and whether the last record read ran past the end.
    std::string buffer;
    bool pastEnd = false;
};

class FileTable {
public:
    OpenFile* find(int number) {
        return (number >= kFirstFileNumber && number <= kLastFileNumber) ? files_[number].get() : nullptr;
    }
    const OpenFile* find(int number) const { return const_cast<FileTable*>(this)->find(number); }
    std::unique_ptr<OpenFile>& slot(int number) { return files_[number]; }

private:
    std::array<std::unique_ptr<OpenFile>, kLastFileNumber + 1> files_;
};

// The open file of `number` in `mode`: raises 52 when it is not open, 54 for another mode.
OpenFile& fileIn(Machine& machine, FileTable& table, int number, FileMode mode) {
    OpenFile* file = table.find(number);
    if (file == nullptr) machine.raise(kBadFileNumber);
    if (file->mode != mode) machine.raise(kBadFileMode);
    return *file;
}

// The offset of a field within its random file's buffer; raises 52 or 5.
std::size_t checkedField(Machine& machine, const OpenFile* file, const FieldRef& ref) {
    if (file == nullptr || file->mode != FileMode::Random) machine.raise(kBadFileNumber);
    if (ref.offset < 0 || ref.width < 0 ||
        static_cast<std::size_t>(ref.offset) + static_cast<std::size_t>(ref.width) > file->buffer.size()) {
        machine.raise(kIllegalFunctionCall);
    }
    return static_cast<std::size_t>(ref.offset);
}

// Raises the errors of a record number: 0 and beyond 32767 are 63, negative numbers 5.
off_t recordOffset(Machine& machine, const OpenFile& file, int record) {
    if (record < 0) machine.raise(kIllegalFunctionCall);
    if (record == 0 || record > kMaxRecordNumber) machine.raise(kBadRecordNumber);
    return static_cast<off_t>(record - 1) * static_cast<off_t>(file.buffer.size());
}

// Where a record of an open random file lies, for reading or writing it: a file operation (a
// poll point and its cost) that raises the errors of the file number and of the record number.
struct RecordPlace {
    OpenFile& file;
    off_t offset;
};
RecordPlace placeOfRecord(Machine& machine, FileTable& table, int number, int record) {
    machine.poll();
    machine.charge(machine.timing().fileOperation);
    OpenFile& file = fileIn(machine, table, number, FileMode::Random);
    return {file, recordOffset(machine, file, record)};
}

}  // namespace

bool isPlainDosName(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
    const auto plain = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return isNameCharacter(static_cast<unsigned char>(c)); });
    };
    return plain(base) && plain(extension) && !isDeviceName(base);
}

struct Files::State {
    fs::path folder = ".";
    FileTable table;
    std::uint64_t nameChanges = 0;
    std::uint64_t asideFiles = 0;  // names the files written aside
    bool changeUnannounced = false;
    AttachList<std::function<void()>> changeListeners;

    std::optional<std::string> findEntry(std::string_view name) const { return findFileIgnoringCase(folder, name); }
    fs::path pathOf(const std::string& entry) const { return folder / entry; }
};

// A Linux folder may hold several spellings of one name; the upper-case one (as the programs
// create it) wins, then the smallest, so the choice never changes between calls.
std::optional<std::string> findFileIgnoringCase(const fs::path& folder, std::string_view name) {
    std::optional<std::string> best;
    const std::string upper = asciiUpper(name);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (!equalIgnoringCase(entry, name)) continue;
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        const auto rank = [&](const std::string& s) { return std::make_pair(s != upper, s); };
        if (!best || rank(entry) < rank(*best)) best = std::move(entry);
    }
    return best;
}

Files::Files(Machine& machine) : machine_(machine), state_(std::make_unique<State>()) {}
Files::~Files() = default;

void Files::setFolder(fs::path folder) {
    state_->folder = std::move(folder);
    ++state_->nameChanges;
}
const fs::path& Files::folder() const { return state_->folder; }

// ---- Opening and closing -----------------------------------------------------------------------

int Files::openFile(std::string_view name, int number, FileMode mode, int recordLength) {
    if (number < kFirstFileNumber || number > kLastFileNumber) return kBadFileNumber;
    if (!isPlainDosName(name)) return kBadFileName;
    if (state_->table.find(number) != nullptr) return kFileAlreadyOpen;
    if (mode == FileMode::Random && (recordLength < 1 || recordLength > 32767)) return kIllegalFunctionCall;

    auto file = std::make_unique<OpenFile>();
    file->mode = mode;
    const std::optional<std::string> entry = state_->findEntry(name);
    const fs::path path = state_->pathOf(entry ? *entry : asciiUpper(name));

    if (mode == FileMode::Input) {
        if (!entry) return kFileNotFound;
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) return errno == ENOENT ? kFileNotFound : dosErrorFor(errno, false);
        if (const int error = readWhole(fd.get(), file->data)) return dosErrorFor(error, false);
        const auto end = std::find(file->data.begin(), file->data.end(), static_cast<std::uint8_t>(kEndOfFileByte));
        file->dataEnd = static_cast<std::size_t>(end - file->data.begin());
    } else if (mode == FileMode::Output) {
        // Output replaces the old file by a new one, but only when it is closed: the lines are
        // written aside and the file takes the name in one step of the host. A power cut before
        // the close leaves the old file whole (a half-written STICK.DAT lost the calibration).
        // An old file that may not be written stays so (70), as when it was written in place.
        if (entry && ::access(path.c_str(), W_OK) != 0) return dosErrorFor(errno, true);
        // Created as the file itself would be (0666 less the umask), under a name of its own.
        for (int attempt = 0; !file->fd; ++attempt) {
            file->asidePath = state_->folder / (".out-" + asciiUpper(name) + "-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(++state_->asideFiles));
            file->fd = Descriptor(::open(file->asidePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!file->fd && (errno != EEXIST || attempt == 100)) return dosErrorFor(errno, true);
        }
        file->finalPath = path;
        changing();  // the new file replaces the old one when it is closed
    } else {
        // Random keeps the old file; a new one is created under the upper-case name, and
        // O_EXCL keeps it from replacing anything.
        int flags = O_CLOEXEC | O_RDWR;
        if (!entry) {
            flags |= O_CREAT | O_EXCL;
            ++state_->nameChanges;
        }
        file->fd = Descriptor(::open(path.c_str(), flags, 0666));
        if (!file->fd) return dosErrorFor(errno, true);
        if (!entry) changing();
        file->buffer.assign(static_cast<std::size_t>(recordLength), '\0');
    }
    state_->table.slot(number) = std::move(file);
    return 0;
}

int Files::closeFile(int number) {
    OpenFile* file = state_->table.find(number);
    if (file == nullptr) return 0;
    int error = 0;
    if (file->mode == FileMode::Output) {
        if (const int hostError = writeAt(file->fd.get(), &kEndOfFileByte, 1, file->size)) {
            error = dosErrorFor(hostError, true);
        }
    }
    if (const int hostError = file->fd.close(); hostError != 0 && error == 0) error = dosErrorFor(hostError, true);
    if (file->mode == FileMode::Output) {
        // The new file takes the name, replacing the old one in one step; one that could not
        // be written whole is dropped and the old file stays.
        ++state_->nameChanges;
        if (error == 0 && ::rename(file->asidePath.c_str(), file->finalPath.c_str()) != 0) error = dosErrorFor(errno, true);
        if (error != 0) ::unlink(file->asidePath.c_str());
    }
    state_->table.slot(number).reset();
    return error;
}

void Files::powerCut() {
    for (int number = kFirstFileNumber; number <= kLastFileNumber; ++number) {
        OpenFile* file = state_->table.find(number);
        if (file == nullptr) continue;
        if (file->mode == FileMode::Output) ::unlink(file->asidePath.c_str());
        state_->table.slot(number).reset();
    }
    // Records written in place are on the disk: whoever keeps the folder elsewhere hears of it.
    announceChange();
}

void Files::open(std::string_view name, int number, FileMode mode, int recordLength) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    if (const int error = openFile(name, number, mode, recordLength)) machine_.raise(error);
}

int Files::tryOpen(std::string_view name, int number, FileMode mode, int recordLength) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    return openFile(name, number, mode, recordLength);
}

void Files::close(int number) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    const int error = closeFile(number);
    announceChange();
    if (error != 0) machine_.raise(error);
}

void Files::closeAll() {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    int first = 0;
    for (int number = kFirstFileNumber; number <= kLastFileNumber; ++number) {
        const int error = closeFile(number);
        if (first == 0) first = error;
    }
    announceChange();
    if (first != 0) machine_.raise(first);
}

void Files::shutdown() {
    for (int number = kFirstFileNumber; number <= kLastFileNumber; ++number) closeFile(number);
    announceChange();
}

Attachment Files::onChange(std::function<void()> listener) { return state_->changeListeners.add(std::move(listener)); }

void Files::changing() { state_->changeUnannounced = true; }

void Files::announceChange() {
    if (!state_->changeUnannounced) return;
    state_->changeUnannounced = false;
    state_->changeListeners.forEach([](const std::function<void()>& listener) { listener(); });
}

// ---- Sequential files --------------------------------------------------------------------------

void Files::writeItems(int number, std::initializer_list<FileItem> items) {
    writeLine(number, items.begin(), items.size());
}

void Files::writeItems(int number, const std::vector<FileItem>& items) { writeLine(number, items.data(), items.size()); }

void Files::writeLine(int number, const FileItem* items, std::size_t count) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    OpenFile& file = fileIn(machine_, state_->table, number, FileMode::Output);
    changing();
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) line += ',';
        const auto& value = items[i].value;
        if (const auto* text = std::get_if<std::string>(&value)) {
            line += '"';
            line += *text;
            line += '"';
        } else if (const auto* integer = std::get_if<int>(&value)) {
            line += integerText(*integer);
        } else {
            line += realText(std::get<float>(value));
        }
    }
    line += "\r\n";
    if (const int hostError = writeAt(file.fd.get(), line.data(), line.size(), file.size)) {
        // Cut off whatever part of the line reached the disk: the file stays as it was.
        if (::ftruncate(file.fd.get(), file.size) != 0) { /* the error below is reported anyway */
        }
        machine_.raise(dosErrorFor(hostError, true));
    }
    file.size += static_cast<off_t>(line.size());
}

std::string Files::readItem(int number, bool numberItem) {
    OpenFile& file = fileIn(machine_, state_->table, number, FileMode::Input);
    const auto& d = file.data;
    const std::size_t end = file.dataEnd;
    std::size_t p = file.position;
    const auto skipBlanks = [&] {
        while (p < end && d[p] == ' ') ++p;
    };
    const auto isLineEnd = [](std::uint8_t c) { return c == '\r' || c == '\n'; };

    skipBlanks();
    if (p >= end) {
        machine_.raise(kInputPastEnd);
    }
    std::string text;
    if (!numberItem && d[p] == '"') {
        const std::size_t start = ++p;
        while (p < end && d[p] != '"') ++p;
        text.assign(d.begin() + static_cast<std::ptrdiff_t>(start), d.begin() + static_cast<std::ptrdiff_t>(p));
        if (p < end) ++p;  // the closing quote
        skipBlanks();
    } else {
        const std::size_t start = p;
        while (p < end && d[p] != ',' && !isLineEnd(d[p]) && !(numberItem && d[p] == ' ')) ++p;
        text.assign(d.begin() + static_cast<std::ptrdiff_t>(start), d.begin() + static_cast<std::ptrdiff_t>(p));
        if (numberItem) skipBlanks();
    }
    // One terminator: a comma or a line end.
    if (p < end) {
        if (d[p] == ',') {
            ++p;
        } else if (d[p] == '\r') {
            ++p;
            if (p < end && d[p] == '\n') ++p;
        } else if (d[p] == '\n') {
            ++p;
        }
    }
    if (text.size() > kMaxStringLength) text.resize(kMaxStringLength);
    file.position = p;
    return text;
}

int Files::readInteger(int number) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    const std::size_t before = state_->table.find(number) ? state_->table.find(number)->position : 0;
    const std::string text = readItem(number, true);
    const auto value = roundToInteger(parseNumber(text));
    if (!value) {
        state_->table.find(number)->position = before;
        machine_.raise(kOverflow);
    }
    return *value;
}

float Files::readReal(int number) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    const std::size_t before = state_->table.find(number) ? state_->table.find(number)->position : 0;
    const double value = parseNumber(readItem(number, true));
    if (!(std::fabs(value) <= FLT_MAX)) {
        state_->table.find(number)->position = before;
        machine_.raise(kOverflow);
    }
    return static_cast<float>(value);
}

std::string Files::readString(int number) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    return readItem(number, false);
}

bool Files::atEndOfFile(int number) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    const OpenFile* file = state_->table.find(number);
    if (file == nullptr) machine_.raise(kBadFileNumber);
    switch (file->mode) {
        case FileMode::Input: return file->position >= file->dataEnd;
        case FileMode::Random: return file->pastEnd;
        case FileMode::Output: break;
    }
    machine_.raise(kBadFileMode);
}

// ---- Random files ------------------------------------------------------------------------------

std::vector<FieldRef> Files::defineFields(int number, std::initializer_list<int> widths) {
    machine_.poll();
    const OpenFile& file = fileIn(machine_, state_->table, number, FileMode::Random);
    std::vector<FieldRef> fields;
    std::size_t offset = 0;
    for (const int width : widths) {
        if (width < 0 || offset + static_cast<std::size_t>(width) > file.buffer.size()) {
            machine_.raise(kIllegalFunctionCall);
        }
        fields.push_back({number, static_cast<int>(offset), width});
        offset += static_cast<std::size_t>(width);
    }
    return fields;
}

std::string Files::field(const FieldRef& ref) const {
    const OpenFile* file = state_->table.find(ref.number);
    const std::size_t offset = checkedField(machine_, file, ref);
    return file->buffer.substr(offset, static_cast<std::size_t>(ref.width));
}

void Files::setField(const FieldRef& ref, std::string_view text) {
    machine_.poll();
    OpenFile* file = state_->table.find(ref.number);
    const std::size_t offset = checkedField(machine_, file, ref);
    const auto width = static_cast<std::size_t>(ref.width);
    const std::size_t kept = std::min(width, text.size());
    std::copy_n(text.begin(), kept, file->buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    std::fill_n(file->buffer.begin() + static_cast<std::ptrdiff_t>(offset + kept), width - kept, ' ');
}

void Files::readRecord(int number, int record) {
    auto [file, offset] = placeOfRecord(machine_, state_->table, number, record);
    changing();
    std::string bytes(file.buffer.size(), '\0');
    std::size_t got = 0;
    if (const int hostError = readAt(file.fd.get(), bytes.data(), bytes.size(), offset, got)) {
        machine_.raise(dosErrorFor(hostError, false));
    }
    file.buffer = std::move(bytes);  // what lies beyond the end stays zero
    file.pastEnd = got < file.buffer.size();
}

void Files::writeRecord(int number, int record) {
    auto [file, offset] = placeOfRecord(machine_, state_->table, number, record);
    changing();
    const int fd = file.fd.get();
    struct stat before {};
    if (::fstat(fd, &before) != 0) machine_.raise(dosErrorFor(errno, true));
    // Keep the bytes the record overwrites, to put them back if the write fails halfway.
    std::string old(file.buffer.size(), '\0');
    std::size_t oldSize = 0;
    if (offset < before.st_size) {
        if (const int hostError = readAt(fd, old.data(), old.size(), offset, oldSize)) {
            machine_.raise(dosErrorFor(hostError, false));
        }
    }
    if (const int hostError = writeAt(fd, file.buffer.data(), file.buffer.size(), offset)) {
        if (oldSize > 0 && writeAt(fd, old.data(), oldSize, offset) != 0) { /* nothing more to try */
        }
        if (::ftruncate(fd, before.st_size) != 0) { /* the error below is reported anyway */
        }
        machine_.raise(dosErrorFor(hostError, true));
    }
}

// ---- Whole files -------------------------------------------------------------------------------

void Files::deleteFile(std::string_view name) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    if (!isPlainDosName(name)) machine_.raise(kBadFileName);
    const auto entry = state_->findEntry(name);
    if (!entry) machine_.raise(kFileNotFound);
    ++state_->nameChanges;
    if (::unlink(state_->pathOf(*entry).c_str()) != 0) {
        machine_.raise(errno == ENOENT ? kFileNotFound : dosErrorFor(errno, true));
    }
    changing();
    announceChange();
}

void Files::renameFile(std::string_view oldName, std::string_view newName) {
    machine_.poll();
    machine_.charge(machine_.timing().fileOperation);
    if (!isPlainDosName(oldName) || !isPlainDosName(newName)) machine_.raise(kBadFileName);
    const auto entry = state_->findEntry(oldName);
    if (!entry) machine_.raise(kFileNotFound);
    if (state_->findEntry(newName)) machine_.raise(kFileAlreadyExists);
    const fs::path from = state_->pathOf(*entry);
    const fs::path to = state_->pathOf(asciiUpper(newName));
    ++state_->nameChanges;
#if defined(__EMSCRIPTEN__)
    // The browser's folder lives in this process alone: nothing can take the new name between
    // the look above and the rename.
    int result = ::rename(from.c_str(), to.c_str());
#else
    // RENAME_NOREPLACE: never replace whatever else may hold the new name meanwhile.
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link fails on an existing name too.
        result = ::link(from.c_str(), to.c_str());
        if (result == 0) ::unlink(from.c_str());
    }
#endif
    if (result != 0) {
        const int hostError = errno;
        machine_.raise(hostError == EEXIST   ? kFileAlreadyExists
                       : hostError == ENOENT ? kFileNotFound
                                             : dosErrorFor(hostError, true));
    }
    changing();
    announceChange();
}

void Files::replaceFile(std::string_view newName, std::string_view oldName) {
    machine_.poll();
    machine_.charge(2 * machine_.timing().fileOperation);
    if (!isPlainDosName(newName) || !isPlainDosName(oldName)) machine_.raise(kBadFileName);
    const auto entry = state_->findEntry(newName);
    if (!entry) machine_.raise(kFileNotFound);
    const fs::path from = state_->pathOf(*entry);
    const fs::path to = state_->pathOf(asciiUpper(oldName));
    ++state_->nameChanges;
    // The old file under another spelling goes first; the upper-case one is replaced in place.
    if (const auto old = state_->findEntry(oldName); old && *old != asciiUpper(oldName)) {
        if (::unlink(state_->pathOf(*old).c_str()) != 0 && errno != ENOENT) machine_.raise(dosErrorFor(errno, true));
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        machine_.raise(errno == ENOENT ? kFileNotFound : dosErrorFor(errno, true));
    }
}

bool Files::exists(std::string_view name) const { return isPlainDosName(name) && state_->findEntry(name).has_value(); }

std::uint64_t Files::nameChanges() const { return state_->nameChanges; }

std::vector<std::uint8_t> Files::readAll(std::string_view name) {
    if (!isPlainDosName(name)) machine_.raise(kBadFileName);
    const auto entry = state_->findEntry(name);
    if (!entry) machine_.raise(kFileNotFound);
    Descriptor fd(::open(state_->pathOf(*entry).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) machine_.raise(errno == ENOENT ? kFileNotFound : kDeviceIoError);
    std::vector<std::uint8_t> content;
    if (readWhole(fd.get(), content) != 0) machine_.raise(kDeviceIoError);
    return content;
}

}  // namespace pc
