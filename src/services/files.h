// Files: DOS files in the current folder, item by item or record by record.
//
// Names are plain DOS names (up to 8 characters, optionally a dot and up to 3), matched without
// regard to case; a created file gets its name in upper case. Any other name (a directory part,
// "..", a slash, too long) is error 64 "Bad file name", so no file outside the folder can ever
// be touched. Host failures map to the DOS error numbers (disk full 61, write-protected 70,
// device I/O 57).
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pc {

class Machine;

enum class FileMode { Input, Output, Random };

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

    // The folder that stands for the current directory (default ".").
    void setFolder(std::filesystem::path folder);
    const std::filesystem::path& folder() const;

    void open(std::string_view name, int number, FileMode mode, int recordLength = 128);
    void close(int number);
    void closeAll();

    void writeItems(int number, std::initializer_list<FileItem> items);
    int readInteger(int number);      // 16-bit, rounded
    float readReal(int number);
    std::string readString(int number);
    bool atEndOfFile(int number);

    std::vector<FieldRef> defineFields(int number, std::initializer_list<int> widths);
    std::string field(const FieldRef& field) const;
    void setField(const FieldRef& field, std::string_view text);
    void readRecord(int number, int record);
    void writeRecord(int number, int record);

    void deleteFile(std::string_view name);
    void renameFile(std::string_view oldName, std::string_view newName);

    // Whether a plain DOS name exists in the folder (no poll, no error).
    bool exists(std::string_view name) const;
    // The whole content of a file, for services that read a file in one go (image files).
    // No poll point; errors 64 (bad name), 53 (missing), 57 (unreadable) are raised.
    std::vector<std::uint8_t> readAll(std::string_view name);
    // Machine side: closes every file at the end of a program, never raising an error.
    void shutdown();

private:
    struct State;
    Machine& machine_;
    std::unique_ptr<State> state_;
};

// Record-field encodings: 16-bit little-endian integers and Microsoft Binary Format singles.
std::string encodeInteger(std::int16_t value);
std::string encodeReal(float value);
// Decoding a string shorter than 2 or 4 bytes is error 5 (raised through the machine).
std::int16_t decodeInteger(Machine& machine, std::string_view bytes);
float decodeReal(Machine& machine, std::string_view bytes);

}  // namespace pc
