// Files: DOS files in the current folder, item by item or record by record.
//
// Names are plain DOS names: 1-8 characters, optionally a dot and 1-3 characters, made of the
// characters DOS takes in names (letters, digits, ! # $ % & ' ( ) - @ ^ _ ` { } ~ and codes
// 128-255). Anything else (a directory part, "..", a slash, a blank, a control character, too
// long, empty) is error 64 "Bad file name", so no file outside the folder can ever be touched.
// The DOS device names (CON, PRN, AUX, NUL, CLOCK$, COM1-COM4, LPT1-LPT3, with any extension)
// are refused the same way: on a PC they reach a device, and this machine has none behind them.
//
// Names are matched without regard to case: the folder is scanned for a regular file whose name
// equals the asked one ignoring case. A file the programs create gets its name in upper case.
//
// Everything is written through at once (no buffering that a hand-off could lose). A file opened
// for output is written beside the folder's files and takes its name when it is closed (a
// hand-off and an end close every file), replacing the old file in one step: the machine
// switched off before that leaves the old file as it was, never half a new one. Host
// failures map to the DOS error numbers: disk full (ENOSPC, EDQUOT, EFBIG) 61, write-protected
// (EROFS, or EACCES/EPERM when writing) 70, any other failure 57. A failed operation leaves
// the files as they were before it: a failed open leaves the number free, a failed write cuts
// the file back to its old length.
//
// Every program-facing call starts with the poll point and charges `fileOperation`; setField
// and defineFields only work on the record buffer in memory and charge the poll point alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/attachment.h"
#include "services/records.h"

namespace pc {

class Machine;

enum class FileMode { Input, Output, Random };

// File numbers the programs may use.
constexpr int kFirstFileNumber = 1;
constexpr int kLastFileNumber = 127;
// Record numbers are the programs' 16-bit integers: 1..32767.
constexpr int kMaxRecordNumber = 32767;
// Strings hold at most 255 characters; a longer item read from a file keeps its first 255.
constexpr std::size_t kMaxStringLength = 255;

// One item of a line written by writeItems: a string (quoted), an integer or a real.
struct FileItem {
    std::variant<std::string, int, float> value;
    FileItem(std::string_view s) : value(std::string(s)) {}
    FileItem(const char* s) : value(std::string(s)) {}
    FileItem(const std::string& s) : value(s) {}
    FileItem(int i) : value(i) {}
    FileItem(float f) : value(f) {}
    FileItem(double d) : value(static_cast<float>(d)) {}
};

// A field of a random file's record buffer (see defineFields).
struct FieldRef {
    int number = 0;  // file number
    int offset = 0;
    int width = 0;
};

class Files {
public:
    explicit Files(Machine& machine);
    ~Files();
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // The folder that stands for the current directory (default ".").
    void setFolder(std::filesystem::path folder);
    const std::filesystem::path& folder() const;

    // Input needs an existing file (53); output replaces any file of that name by an empty
    // one (which takes the name when it is closed); random opens the file or creates an empty one, with a record buffer of
    // `recordLength` bytes (1..32767, else 5), all zero at first. Number outside 1..127: 52;
    // number in use: 55; bad name: 64.
    void open(std::string_view name, int number, FileMode mode, int recordLength = 128);
    // The same open, reporting its failure as the error number instead of raising it (0: the
    // file is open). For the programs' "try to open" tests, where a failure only means absent.
    int tryOpen(std::string_view name, int number, FileMode mode, int recordLength = 128);
    // Closing an output file first writes the end byte 0x1A. Closing a number that is not open
    // is no error. The number is free afterwards even when writing the end byte failed (that
    // failure is still raised, after every file has been closed).
    void close(int number);
    void closeAll();

    // One line: strings in double quotes, integers exactly, reals in the number form of
    // realText, items separated by ",", then CR LF. Not open: 52; not an output file: 54.
    void writeItems(int number, std::initializer_list<FileItem> items);
    void writeItems(int number, const std::vector<FileItem>& items);

    // Reading one item: blanks skipped (nothing left, 62); a string that starts with a double
    // quote runs to the next double quote, then blanks and one "," or line end are skipped;
    // any other item runs to the next "," or line end (a number ends at a blank too) and that
    // terminator is consumed. A line end is CR, CR LF or a lone LF. An empty number item is 0.
    // The data ends at the physical end or at the first byte 0x1A. Not open: 52; not an input
    // file: 54; an integer item outside -32768..32767 (after rounding) or a real beyond the
    // single-precision range: 6.
    int readInteger(int number);
    float readReal(int number);
    std::string readString(int number);
    // Input: no byte left before the physical end or a 0x1A. Random: the last readRecord ran
    // past the end of the file. Output: 54.
    bool atEndOfFile(int number);

    // Maps consecutive fields of the given widths onto the record buffer from byte 0. A file may
    // have several field lists (several views of one buffer). Not open: 52; not random: 54;
    // widths negative or together longer than the record: 5.
    std::vector<FieldRef> defineFields(int number, std::initializer_list<int> widths);
    // The bytes of a field (no poll: reading a variable). A field whose file is no longer open
    // is error 52; one that no longer fits its file's record is error 5.
    std::string field(const FieldRef& field) const;
    // Stores the text left-justified: cut at the field width or padded with blanks.
    void setField(const FieldRef& field, std::string_view text);
    // Record r (1-based) at byte (r - 1) * record length. A record at or beyond the end reads
    // as zero bytes (the part that lies beyond, for a last partial record); writing beyond the
    // end extends the file. Record 0 or above 32767: 63; negative: 5; not random: 54.
    void readRecord(int number, int record);
    void writeRecord(int number, int record);

    // 53 when missing; 64 for a bad name.
    void deleteFile(std::string_view name);
    // 53 when the old name is missing, 58 when the new one exists (in any case of letters); the
    // file takes the new name in upper case.
    void renameFile(std::string_view oldName, std::string_view newName);

    // The delete of `oldName` (when there is one) and the rename of `newName` to it, as one
    // operation: no time passes between the two, so neither a key's handler nor a power cut can
    // find the folder without either file, and the host replaces the old file in one step.
    // Charges both operations. 53 when `newName` is missing; when the old file cannot be
    // replaced, its error, with both files as they were; 64 for a bad name.
    void replaceFile(std::string_view newName, std::string_view oldName);

    // Whether a plain DOS name exists in the folder (no poll, no error).
    bool exists(std::string_view name) const;
    // Grows with every file the services create, delete or rename, and with a new folder: a
    // host that watches for a file (the monitor marker) need look again only when it moved.
    std::uint64_t nameChanges() const;
    // A listener hears that the files changed, each time the programs have finished a change: a
    // file written to is closed (alone, by closing all, or at the end of a program), a file is
    // deleted or renamed. A host that keeps the folder elsewhere as well (the browser's storage)
    // stores it then, before the program goes on. The listener must not throw.
    Attachment onChange(std::function<void()> listener);
    // The whole content of a file, for services that read a file in one go (image files).
    // No poll point; errors 64 (bad name), 53 (missing), 57 (unreadable) are raised.
    std::vector<std::uint8_t> readAll(std::string_view name);
    // Machine side: closes every file at the end of a program, never raising an error.
    void shutdown();
    // Machine side: the machine is switched off with files open. What was written to a file
    // open for output never takes its name (the old file stays as it was); the rest is dropped.
    // Records already written stay, and the change listeners hear of them.
    void powerCut();

private:
    struct State;
    int openFile(std::string_view name, int number, FileMode mode, int recordLength);
    int closeFile(int number);
    std::string readItem(int number, bool numberItem);
    // A change under way, and its end: the listeners hear of it.
    void changing();
    void announceChange();
    void writeLine(int number, const FileItem* items, std::size_t count);
    Machine& machine_;
    std::unique_ptr<State> state_;
};

// Whether `name` is a plain DOS file name that the file services accept.
bool isPlainDosName(std::string_view name);

// The entry of `folder` that `name` stands for: a regular file (or a link to one) whose name
// equals it ignoring case; nothing when there is none or the folder cannot be read. The file
// services find every file this way, and a hand-off finds the other program's executable.
std::optional<std::string> findFileIgnoringCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace pc
