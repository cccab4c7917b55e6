// DOS files: names, sequential items, random records, errors and host failures.
#include <gtest/gtest.h>

#include "services/files.h"
#include "services/machine.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using pc::FileMode;

// A test starts with a machine and scratch folder of its own, since gtest builds a new fixture
// object for it. Both come from the base class, and the tests reach the host side of the folder
// through the base's helpers to check what the file calls really left there.
class FilesTest : public ::testing::Test, protected testing_support::ScratchMachine {
protected:
    // A fatal failure here keeps the test body from running. With an empty path, an expression
    // such as scratch.path() / "SUB" would name an entry in the current directory.
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

    // Bases are built before members, so the machine already exists when this reference is bound
    // to its files.
    pc::Files& files = machine.files;
};

// PRISM_FIXTURES_DIR is a string macro that must be defined for the build. A fixture that cannot
// be read comes back empty, so a comparison with written output fails instead of passing
// unnoticed.
std::string fixture(const std::string& name) {
    return testing_support::readBytes(std::string(PRISM_FIXTURES_DIR) + "/files/" + name);
}

// ---- Sequential files --------------------------------------------------------------------------

TEST_F(FilesTest, OneLineFileIsByteExact) {
    files.open("LINE.DAT", 1, FileMode::Output);
    files.writeItems(1, {"NAME", 1250.0f, "01-02-1984"});
    files.close(1);
    // The expected bytes are stored as a file, so a change in quoting, number text, line end or
    // end byte shows up here.
    EXPECT_EQ(bytesOf("LINE.DAT"), fixture("one_line.dat"));
}

// The same values are checked twice, first as exact bytes and then through the reading calls, so
// an error that writing and reading share cannot cancel itself out.
TEST_F(FilesTest, WrittenLinesReadBackAsTheSameValues) {
    files.open("T.DAT", 2, FileMode::Output);
    // The integers include both ends of the 16-bit range. The strings show that quotes protect
    // outer blanks and that an empty string is still an item.
    files.writeItems(2, {-1, 0, 32767, -32768, "  two  words ", ""});
    // These fix the number text: no zero before the point (.25), no point on a whole value (-3),
    // and an exponent for the large value (2.5E+07).
    files.writeItems(2, {2.5f, 0.25f, -3.0f, 2.5e7f, 123.45f});
    files.writeItems(2, std::vector<pc::FileItem>{"last", 7});
    files.close(2);
    // One writeItems call makes one line ended by CR LF, and the close adds the end byte 0x1A.
    EXPECT_EQ(bytesOf("T.DAT"),
              "-1,0,32767,-32768,\"  two  words \",\"\"\r\n2.5,.25,-3,2.5E+07,123.45\r\n\"last\",7\r\n\x1a");

    // The file number belongs to the open and not to the file: what was written as number 2 is
    // read as number 3, here under a lower-case name.
    files.open("t.dat", 3, FileMode::Input);
    EXPECT_EQ(files.readInteger(3), -1);
    EXPECT_EQ(files.readInteger(3), 0);
    EXPECT_EQ(files.readInteger(3), 32767);
    EXPECT_EQ(files.readInteger(3), -32768);
    EXPECT_EQ(files.readString(3), "  two  words ");
    EXPECT_EQ(files.readString(3), "");
    // The comparison is exact, so the written text must carry enough digits to give back the same
    // float.
    EXPECT_EQ(files.readReal(3), 2.5f);
    EXPECT_EQ(files.readReal(3), 0.25f);
    EXPECT_EQ(files.readReal(3), -3.0f);
    EXPECT_EQ(files.readReal(3), 2.5e7f);
    EXPECT_EQ(files.readReal(3), 123.45f);
    EXPECT_FALSE(files.atEndOfFile(3));
    EXPECT_EQ(files.readString(3), "last");
    EXPECT_EQ(files.readInteger(3), 7);
    // The 0x1A byte is still unread here, yet the file counts as ended: the marker is not data.
    EXPECT_TRUE(files.atEndOfFile(3));
    // trapErrors hands back the error number of the failed call, where an untrapped error would
    // end the program.
    EXPECT_EQ(machine.trapErrors([&] { files.readInteger(3); }), pc::kInputPastEnd);
    files.close(3);
}

// One read of a table case: 'i' integer, 'r' real (compared as its text), 's' string, and the
// expected value; or 'e' with the expected error number of the next integer read.
struct Read {
    char kind;
    // Integers and error numbers are held as decimal text, so that one field serves them as well
    // as strings.
    std::string expected;
};

// The reads of a case run in order on one open file, each going on where the one before it
// stopped.
struct ItemCase {
    const char* what;
    std::string bytes;
    std::vector<Read> reads;
};

// Integer reads take the nearest whole number: 2.5 gives 3, -2.5 gives -3 and -0.4 gives 0. An
// item with no digits gives 0, so "1", an empty line and "2" read as 1, 0, 2.
TEST_F(FilesTest, ItemReadingFollowsTheReadingRules) {
    // The bytes after 0x1A are a separate literal because a hex escape takes in all hex digits
    // that follow, and "\x1a3" would be one character. A quoted 7 read as an integer gives 0, and
    // the whole item is used up, so the next read finds the 8.
    const std::vector<ItemCase> cases = {
        {"blanks around items are skipped", "  \"A B\" , 12 \r\n", {{'s', "A B"}, {'i', "12"}, {'e', "62"}}},
        {"an unquoted string keeps inner blanks", "AB CD,x\r\n", {{'s', "AB CD"}, {'s', "x"}}},
        {"a number ends at a blank", "12 34\r\n", {{'i', "12"}, {'i', "34"}}},
        {"an empty number is 0", ",5", {{'i', "0"}, {'i', "5"}}},
        {"a digit read as text",
         "-1,0,2,1,\"ANNA      \",5\r\n",
         {{'i', "-1"}, {'i', "0"}, {'s', "2"}, {'i', "1"}, {'s', "ANNA      "}, {'i', "5"}}},
        {"halves round away from zero", "2.5,-2.5,1E2,-0.4", {{'i', "3"}, {'i', "-3"}, {'i', "100"}, {'i', "0"}}},
        {"lone line feeds end lines", "1\n2\n", {{'i', "1"}, {'i', "2"}, {'e', "62"}}},
        {"the data ends at 0x1A",
         "1,2\x1a"
         "3",
         {{'i', "1"}, {'i', "2"}, {'e', "62"}}},
        {"an unclosed quote runs to the end", "\"abc", {{'s', "abc"}, {'e', "62"}}},
        {"an integer beyond 16 bits overflows", "32768", {{'e', "6"}}},
        {"a quoted string can hold commas", "\"a,b\",3", {{'s', "a,b"}, {'i', "3"}}},
        {"an empty line is an empty item", "1\r\n\r\n2", {{'i', "1"}, {'i', "0"}, {'i', "2"}}},
        {"a real beyond single precision overflows", "1E39", {{'e', "6"}}},
        {"a quote is no string delimiter for numbers", "\"7\",8", {{'i', "0"}, {'i', "8"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put("CASE.TXT", c.bytes);
        files.open("CASE.TXT", 1, FileMode::Input);
        for (const auto& read : c.reads) {
            switch (read.kind) {
                // A mismatch does not stop the loop, so one wrong item is reported together with
                // its effect on the reads after it.
                case 'i': EXPECT_EQ(std::to_string(files.readInteger(1)), read.expected); break;
                case 's': EXPECT_EQ(files.readString(1), read.expected); break;
                case 'e':
                    EXPECT_EQ(std::to_string(machine.trapErrors([&] { files.readInteger(1); })), read.expected);
                    break;
            }
        }
        // The cases share number 1, and opening a number still in use is an error, so it must be
        // freed before the next turn.
        files.close(1);
    }
}

// Of the 300 characters 255 are returned and the other 45 are dropped with the item. The next read
// therefore finds the 9 and not the rest of the string.
TEST_F(FilesTest, StringsLongerThan255CharactersAreCut) {
    put("LONG.TXT", "\"" + std::string(300, 'x') + "\",9");
    files.open("LONG.TXT", 1, FileMode::Input);
    EXPECT_EQ(files.readString(1), std::string(255, 'x'));
    EXPECT_EQ(files.readInteger(1), 9);
    files.close(1);
}

// A failed number read must not move the reading position. 99999 is above 32767, so the integer
// read raises the overflow, and the string read then starts at the same item.
TEST_F(FilesTest, AnOverflowingItemCanBeReadAgainAsText) {
    put("BIG.TXT", "99999,1");
    files.open("BIG.TXT", 1, FileMode::Input);
    EXPECT_EQ(machine.trapErrors([&] { files.readInteger(1); }), pc::kOverflow);
    EXPECT_EQ(files.readString(1), "99999");
    EXPECT_EQ(files.readInteger(1), 1);
    files.close(1);
}

// A file of no bytes and a file holding just the end marker behave alike: at the end straight
// after opening, and an error on the first read.
TEST_F(FilesTest, EndOfFileOfEmptyAndMarkerOnlyFiles) {
    put("EMPTY", "");
    put("MARK", "\x1a");
    for (const char* name : {"EMPTY", "MARK"}) {
        files.open(name, 1, FileMode::Input);
        EXPECT_TRUE(files.atEndOfFile(1)) << name;
        EXPECT_EQ(machine.trapErrors([&] { files.readString(1); }), pc::kInputPastEnd) << name;
        files.close(1);
    }
}

TEST_F(FilesTest, OutputReplacesTheOldFileAndKeepsItsName) {
    // The old content is longer than the new, so leftovers would show if the file were overwritten
    // in place without being cut.
    put("chain.dat", "old content that is longer");
    files.open("CHAIN.DAT", 1, FileMode::Output);
    files.writeItems(1, {1});
    files.close(1);
    EXPECT_EQ(bytesOf("chain.dat"), "1\r\n\x1a");
    // The new content goes under the spelling the folder already had. A second file differing only
    // in case would make later lookups ambiguous.
    EXPECT_FALSE(hostHas("CHAIN.DAT"));
}

// The delete of the old file and the rename of the new one in one operation: the old file's
// other spellings go too, a missing old file is no error, and the time of both is charged
// before either happens.
TEST_F(FilesTest, ReplaceGivesTheNewFileTheOldOnesName) {
    put("red1.scr", "old");
    put("RED1.BKG", "new");
    const pc::Micros before = machine.now();
    // The first name is the file that moves, the second the name it takes. Both are given in a
    // case other than the stored one, so the lookup has to match them.
    files.replaceFile("red1.bkg", "RED1.SCR");
    // One poll point is charged but two file operations, one for the delete and one for the
    // rename.
    EXPECT_EQ(machine.now() - before, machine.timing().pollPoint + 2 * machine.timing().fileOperation);
    EXPECT_EQ(bytesOf("RED1.SCR"), "new");
    EXPECT_FALSE(hostHas("red1.scr"));
    EXPECT_FALSE(hostHas("RED1.BKG"));

    put("BLUE1.BKG", "first");
    files.replaceFile("BLUE1.BKG", "BLUE1.SCR");
    EXPECT_EQ(bytesOf("BLUE1.SCR"), "first");
    // The first call moved BLUE1.BKG away, so its repeat has no source. It must fail before the
    // target is deleted, or the only copy would be lost.
    EXPECT_EQ(machine.trapErrors([&] { files.replaceFile("BLUE1.BKG", "BLUE1.SCR"); }), pc::kFileNotFound);
    EXPECT_EQ(machine.trapErrors([&] { files.replaceFile("BLUE1.SCR", "../X"); }), pc::kBadFileName);
    // Neither the missing source nor the bad target name may touch the existing file.
    EXPECT_EQ(bytesOf("BLUE1.SCR"), "first");
}

// ---- Names and matching ------------------------------------------------------------------------

TEST_F(FilesTest, NamesMatchWithoutRegardToCaseAndNewFilesAreUpperCase) {
    // A name with no match in the folder is stored in upper case, whatever case the program used.
    files.open("stick.dat", 1, FileMode::Output);
    files.close(1);
    EXPECT_TRUE(hostHas("STICK.DAT"));
    EXPECT_FALSE(hostHas("stick.dat"));
    EXPECT_TRUE(files.exists("Stick.Dat"));

    put("mis1.sav", "abc");
    EXPECT_EQ(files.readAll("MIS1.SAV"), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    files.open("Mis1.Sav", 2, FileMode::Input);
    EXPECT_EQ(files.readString(2), "abc");
    files.close(2);

    // The source is found by its stored lower-case spelling, while the new name is put into upper
    // case like that of a new file.
    files.renameFile("mis1.sav", "new.sav");
    EXPECT_TRUE(hostHas("NEW.SAV"));
    EXPECT_FALSE(hostHas("mis1.sav"));
    files.deleteFile("New.Sav");
    EXPECT_FALSE(files.exists("NEW.SAV"));
}

// Host folders can hold both spellings at once. The name asked for equals neither of them exactly,
// so the choice must come from the rule and not from the order in which the folder is listed.
TEST_F(FilesTest, AmongSpellingsTheUpperCaseOneWins) {
    put("rgb", "lower");
    put("RGB", "upper");
    files.open("rGb", 1, FileMode::Input);
    EXPECT_EQ(files.readString(1), "upper");
    files.close(1);
}

// A directory is treated as if no such file existed, so it can be neither opened nor deleted by
// these calls.
TEST_F(FilesTest, DirectoriesAreNoFiles) {
    std::filesystem::create_directory(scratch.path() / "SUB");
    EXPECT_FALSE(files.exists("SUB"));
    EXPECT_EQ(machine.trapErrors([&] { files.open("sub", 1, FileMode::Input); }), pc::kFileNotFound);
    EXPECT_EQ(machine.trapErrors([&] { files.deleteFile("SUB"); }), pc::kFileNotFound);
}

TEST_F(FilesTest, OnlyPlainDosNamesAreAccepted) {
    // The explicit length keeps the zero byte inside the "NUL\0X" name, which would otherwise end
    // at "NUL". The rows also cover a base over 8 or an extension over 3 characters, an empty part
    // beside the dot, and device names, which stay reserved with an extension and in lower case.
    const std::vector<std::string> bad = {
        "",       ".",       "..",   "../X",    "a/b", "/etc/passwd", "\\X",    "C:X",    "TOOLONGNAME.DAT",
        "X.ABCD", "NAME.",   ".DAT", "A.B.C",   "A B", "A*",          "A?",     "TAB\tX", std::string("NUL\0X", 5),
        "CON",    "con.dat", "Nul",  "PRN.TXT", "AUX", "COM1",        "LPT3.X", "CLOCK$", "A\"B",
        "A+B",    "A,B",     "A;B",  "A<B",     "A|B", "A\x7f"};
    for (const auto& name : bad) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(pc::isPlainDosName(name));
        // Output mode is used because it would create a file if the name got through, which the
        // check of the folder after the loop would show.
        EXPECT_EQ(machine.trapErrors([&] { files.open(name, 1, FileMode::Output); }), pc::kBadFileName);
        EXPECT_EQ(machine.trapErrors([&] { files.deleteFile(name); }), pc::kBadFileName);
        // No file OK exists here, so this also shows that the new name is checked before the old
        // file is looked up.
        EXPECT_EQ(machine.trapErrors([&] { files.renameFile("OK", name); }), pc::kBadFileName);
        EXPECT_EQ(machine.trapErrors([&] { files.readAll(name); }), pc::kBadFileName);
        // The question whether a file exists is answered with false for a bad name and raises
        // nothing, so it needs no trap.
        EXPECT_FALSE(files.exists(name));
    }
    // Nothing was created, here or anywhere else.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));

    // COM5 and CONS.DAT lie close to the reserved names but are allowed. Bytes from 0x80 up are
    // allowed too.
    for (const std::string good :
         {"RGB", "A", "12345678.123", "MIS1.sav", "~$!.X", "A-B_C.{}", "COM5", "CONS.DAT", "\x80\xff"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(pc::isPlainDosName(good));
    }
}

// ---- Errors ------------------------------------------------------------------------------------

struct ErrorCase {
    const char* what;
    // The files object is passed in, so the steps need no capture and can be written as plain
    // table rows.
    std::function<void(pc::Files&)> step;
    int error;
};

TEST_F(FilesTest, ErrorTable) {
    put("IN.DAT", "1\r\n\x1a");
    put("OTHER", "x");
    // In steps of several calls the last one is meant to raise, and those before it bring the file
    // into the needed state. Record numbers run from 1 to 32767: 0 and 32768 give one error, a
    // negative number another.
    const std::vector<ErrorCase> cases = {
        {"file number 0", [](pc::Files& f) { f.open("IN.DAT", 0, FileMode::Input); }, pc::kBadFileNumber},
        {"file number 128", [](pc::Files& f) { f.open("IN.DAT", 128, FileMode::Input); }, pc::kBadFileNumber},
        {"writing to a number not open", [](pc::Files& f) { f.writeItems(9, {1}); }, pc::kBadFileNumber},
        {"reading a number not open", [](pc::Files& f) { f.readString(9); }, pc::kBadFileNumber},
        {"end of a number not open", [](pc::Files& f) { f.atEndOfFile(9); }, pc::kBadFileNumber},
        {"record of a number not open", [](pc::Files& f) { f.readRecord(9, 1); }, pc::kBadFileNumber},
        {"input of a missing file", [](pc::Files& f) { f.open("NONE.DAT", 1, FileMode::Input); }, pc::kFileNotFound},
        {"deleting a missing file", [](pc::Files& f) { f.deleteFile("NONE.DAT"); }, pc::kFileNotFound},
        {"renaming a missing file", [](pc::Files& f) { f.renameFile("NONE.DAT", "X"); }, pc::kFileNotFound},
        {"whole read of a missing file", [](pc::Files& f) { f.readAll("NONE.DAT"); }, pc::kFileNotFound},
        {"writing to an input file",
         [](pc::Files& f) {
             f.open("IN.DAT", 1, FileMode::Input);
             f.writeItems(1, {1});
         },
         pc::kBadFileMode},
        {"reading an output file",
         [](pc::Files& f) {
             f.open("OUT.DAT", 1, FileMode::Output);
             f.readInteger(1);
         },
         pc::kBadFileMode},
        {"end of an output file",
         [](pc::Files& f) {
             f.open("OUT.DAT", 1, FileMode::Output);
             f.atEndOfFile(1);
         },
         pc::kBadFileMode},
        {"a record of an input file",
         [](pc::Files& f) {
             f.open("IN.DAT", 1, FileMode::Input);
             f.readRecord(1, 1);
         },
         pc::kBadFileMode},
        {"fields of an input file",
         [](pc::Files& f) {
             f.open("IN.DAT", 1, FileMode::Input);
             f.defineFields(1, {2});
         },
         pc::kBadFileMode},
        {"a number in use",
         [](pc::Files& f) {
             f.open("IN.DAT", 1, FileMode::Input);
             // A different file is opened here, so the clash is over the number and not over the
             // file.
             f.open("OTHER", 1, FileMode::Input);
         },
         pc::kFileAlreadyOpen},
        {"renaming onto an existing file", [](pc::Files& f) { f.renameFile("IN.DAT", "other"); }, pc::kFileAlreadyExists},
        {"renaming onto itself", [](pc::Files& f) { f.renameFile("IN.DAT", "in.dat"); }, pc::kFileAlreadyExists},
        {"reading past the end",
         [](pc::Files& f) {
             f.open("IN.DAT", 1, FileMode::Input);
             f.readInteger(1);
             // The first read takes the 1, and this one meets the end marker.
             f.readInteger(1);
         },
         pc::kInputPastEnd},
        {"record 0",
         [](pc::Files& f) {
             f.open("R.DAT", 1, FileMode::Random, 32);
             f.readRecord(1, 0);
         },
         pc::kBadRecordNumber},
        {"record 32768",
         [](pc::Files& f) {
             f.open("R.DAT", 1, FileMode::Random, 32);
             f.writeRecord(1, 32768);
         },
         pc::kBadRecordNumber},
        {"a negative record",
         [](pc::Files& f) {
             f.open("R.DAT", 1, FileMode::Random, 32);
             f.readRecord(1, -1);
         },
         pc::kIllegalFunctionCall},
        {"fields longer than the record",
         [](pc::Files& f) {
             f.open("R.DAT", 1, FileMode::Random, 32);
             // 30 + 3 = 33 bytes do not fit the 32-byte record.
             f.defineFields(1, {30, 3});
         },
         pc::kIllegalFunctionCall},
        {"a record length of 0", [](pc::Files& f) { f.open("R.DAT", 1, FileMode::Random, 0); }, pc::kIllegalFunctionCall},
        {"a field of a closed file",
         [](pc::Files& f) {
             f.open("R.DAT", 1, FileMode::Random, 32);
             const auto fields = f.defineFields(1, {2});
             f.close(1);
             // The field handle outlives the close, so its use has to check that the file is still
             // open.
             f.field(fields[0]);
         },
         pc::kBadFileNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(machine.trapErrors([&] { c.step(files); }), c.error);
        // The number stays readable after the trap has returned.
        EXPECT_EQ(machine.errorNumber(), c.error);
        // Many steps stop with number 1 still open, which would make the next open of it fail with
        // the wrong error.
        files.closeAll();
    }
    // The failed renames left both files as they were.
    EXPECT_EQ(bytesOf("IN.DAT"), "1\r\n\x1a");
    EXPECT_EQ(bytesOf("OTHER"), "x");
}

TEST_F(FilesTest, AFailedOpenLeavesTheNumberFree) {
    // tryOpen returns the error number instead of raising it, and 0 for success.
    EXPECT_EQ(files.tryOpen("NONE.DAT", 1, FileMode::Input), pc::kFileNotFound);
    EXPECT_EQ(files.tryOpen("../ESCAPE", 1, FileMode::Output), pc::kBadFileName);
    // Number 1 is used again after two failed opens, so neither of them may have claimed it.
    EXPECT_EQ(files.tryOpen("OK.DAT", 1, FileMode::Output), 0);
    files.close(1);
    files.close(1);  // closing a number that is not open is no error
    // An output file closed without any items still gets its end byte.
    EXPECT_EQ(bytesOf("OK.DAT"), "\x1a");
}

TEST_F(FilesTest, TrappingKeepsTheProgramsHandlerSetting) {
    // The trap works although the program has set no handler, and it must not leave one set behind
    // it.
    EXPECT_EQ(machine.trapErrors([&] { files.deleteFile("NONE"); }), pc::kFileNotFound);
    EXPECT_FALSE(machine.errorHandlerSet());
    EXPECT_FALSE(machine.inHandler());
    machine.setErrorHandler(true);
    EXPECT_EQ(machine.trapErrors([&] { files.deleteFile("NONE"); }), pc::kFileNotFound);
    EXPECT_TRUE(machine.errorHandlerSet());
    EXPECT_FALSE(machine.inHandler());
    // A flow that never returns passes through and leaves the setting as it found it.
    machine.setErrorHandler(false);
    // HandOff is not a file error, so trapErrors must let it pass and still restore the setting on
    // the way out.
    EXPECT_THROW(machine.trapErrors([] { throw pc::HandOff{"bik1"}; }), pc::HandOff);
    EXPECT_FALSE(machine.errorHandlerSet());
    // Without a handler an error ends the program with the standard notice.
    std::string notice;
    machine.setNoticeSink([&](const std::string& n) { notice = n; });
    // The current line becomes part of the notice, so it is set before the failing call.
    machine.setLine(250);
    EXPECT_THROW(files.open("NONE", 1, FileMode::Input), pc::ProgramExit);
    EXPECT_EQ(notice, "File not found in line 250");
}

TEST_F(FilesTest, EveryCallIsAPollPointAndCostsAFileOperation) {
    // The price is the same for opening, writing and closing: one poll point and one file
    // operation.
    const pc::Micros step = machine.timing().pollPoint + machine.timing().fileOperation;
    pc::Micros before = machine.now();
    files.open("T", 1, FileMode::Output);
    EXPECT_EQ(machine.now() - before, step);
    before = machine.now();
    files.writeItems(1, {1});
    EXPECT_EQ(machine.now() - before, step);
    before = machine.now();
    files.close(1);
    EXPECT_EQ(machine.now() - before, step);
}

// ---- Random files ------------------------------------------------------------------------------

TEST_F(FilesTest, RecordsBeyondTheEndReadAsZerosAndWritingExtends) {
    files.open("R.DAT", 1, FileMode::Random, 32);
    const auto header = files.defineFields(1, {2, 30});
    // The file is still empty, but reading a random record past the end is no error: the buffer is
    // filled with zeros and the end is reported.
    files.readRecord(1, 1);
    EXPECT_EQ(pc::decodeInteger(machine, files.field(header[0])), 0);
    EXPECT_EQ(files.field(header[1]), std::string(30, '\0'));
    EXPECT_TRUE(files.atEndOfFile(1));

    // 258 is 0x0102 and is stored low byte first, hence the bytes 02 01 checked below.
    files.setField(header[0], pc::encodeInteger(258));
    // Record 3 starts at byte 2 * 32 = 64, so the file grows to 96 bytes and the two records
    // before it are filled with zeros.
    files.writeRecord(1, 3);
    files.close(1);
    const std::string bytes = bytesOf("R.DAT");
    ASSERT_EQ(bytes.size(), 96u);
    EXPECT_EQ(bytes.substr(0, 64), std::string(64, '\0'));
    EXPECT_EQ(bytes.substr(64, 2), "\x02\x01");

    // A last partial record reads what is there and zeros after it.
    put("P.DAT", std::string(32, 'a') + "bcd");
    files.open("P.DAT", 2, FileMode::Random, 32);
    const auto whole = files.defineFields(2, {32});
    files.readRecord(2, 1);
    EXPECT_FALSE(files.atEndOfFile(2));
    files.readRecord(2, 2);
    EXPECT_TRUE(files.atEndOfFile(2));
    EXPECT_EQ(files.field(whole[0]), "bcd" + std::string(29, '\0'));
    files.close(2);
    EXPECT_EQ(bytesOf("P.DAT"), std::string(32, 'a') + "bcd");  // random files get no end byte
}

TEST_F(FilesTest, FieldsAreLeftJustifiedCutOrPadded) {
    files.open("R.DAT", 1, FileMode::Random, 32);
    // The widths add up to 10 + 2 + 2 + 4 + 2 + 2 + 10 = 32, exactly one record.
    const auto record = files.defineFields(1, {10, 2, 2, 4, 2, 2, 10});
    const auto header = files.defineFields(1, {2, 30});  // a second view of the same buffer
    // The text has 11 characters and the field 10, so the last star is cut.
    files.setField(record[6], "* No Date *");
    files.setField(record[0], "ANNA");
    files.setField(record[1], pc::encodeInteger(-1));
    EXPECT_EQ(files.field(record[6]), "* No Date ");
    EXPECT_EQ(files.field(record[0]), "ANNA      ");
    // Defining fields again does not cancel the earlier ones. Both views start at byte 0, so this
    // one sees the first two letters of ANNA.
    EXPECT_EQ(files.field(header[0]), "AN");
    files.writeRecord(1, 1);
    // Setting a field changes the buffer and not the file: the blanks vanish when record 1 is read
    // back below.
    files.setField(record[0], "");
    EXPECT_EQ(files.field(record[0]), std::string(10, ' '));
    files.readRecord(1, 1);
    EXPECT_EQ(files.field(record[0]), "ANNA      ");
    EXPECT_EQ(files.field(record[1]), "\xff\xff");
    files.close(1);
}

TEST_F(FilesTest, RandomOpenKeepsAnExistingFile) {
    put("KEEP.DAT", "0123456789");
    files.open("keep.dat", 1, FileMode::Random, 4);
    const auto f = files.defineFields(1, {4});
    files.readRecord(1, 2);
    EXPECT_EQ(files.field(f[0]), "4567");
    // Record 2 covers bytes 4 to 7. The value is padded to "ab  ", so nothing of the old "4567"
    // remains, and the partial third record "89" keeps its place and length.
    files.setField(f[0], "ab");
    files.writeRecord(1, 2);
    files.close(1);
    EXPECT_EQ(bytesOf("KEEP.DAT"), "0123ab  89");
}

// ---- Host failures -----------------------------------------------------------------------------

TEST_F(FilesTest, AFullDiskIsError61AndLeavesTheFileAsItWas) {
    // A host file size limit makes the disk "full" at 100 bytes for this process.
    struct sigaction ignore {
    }, old{};
    // Going over the limit sends SIGXFSZ, which ends the process by default. With the signal
    // ignored the write itself fails, and that failure can be turned into a DOS error.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit oldLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit limit = oldLimit;
    // Just the soft limit is lowered, since a process without privileges may raise that again up
    // to the hard limit but cannot raise the hard limit back.
    limit.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    files.open("SEQ.DAT", 1, FileMode::Output);
    // The line takes 60 + 2 quotes + 2 for CR LF = 64 bytes. A second one would reach 128 and pass
    // the limit of 100.
    files.writeItems(1, {std::string(60, 'a')});
    // The results are kept and compared after the limit is lifted, because the limit holds for the
    // whole process and could cut off test output that goes to a file.
    const int lineError = machine.trapErrors([&] { files.writeItems(1, {std::string(60, 'b')}); });
    files.open("REC.DAT", 2, FileMode::Random, 64);
    files.writeRecord(2, 1);
    // Record 2 would end at byte 128, so it fails where record 1, ending at 64, fitted.
    const int recordError = machine.trapErrors([&] { files.writeRecord(2, 2); });
    files.close(2);
    // The close has just the end byte to add, 65 bytes in all, so it succeeds after the failed
    // write.
    const int closeError = machine.trapErrors([&] { files.close(1); });

    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    ::sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(lineError, pc::kDiskFull);
    EXPECT_EQ(recordError, pc::kDiskFull);
    EXPECT_EQ(closeError, 0);
    // No part of the failed line may remain, or a later reader would meet a broken item.
    EXPECT_EQ(bytesOf("SEQ.DAT"), "\"" + std::string(60, 'a') + "\"\r\n\x1a");
    EXPECT_EQ(bytesOf("REC.DAT"), std::string(64, '\0'));
}

TEST_F(FilesTest, AnUnreadableFileIsADeviceError) {
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    // On Linux this file can be opened, but reading it from offset 0 fails because nothing is
    // mapped there. That gives a read error without faulty hardware.
    std::filesystem::create_symlink("/proc/self/mem", scratch.path() / "MEM");
    // The error already comes from the open for input, not from a later read.
    EXPECT_EQ(machine.trapErrors([&] { files.open("MEM", 1, FileMode::Input); }), pc::kDeviceIoError);
    EXPECT_EQ(machine.trapErrors([&] { files.readAll("MEM"); }), pc::kDeviceIoError);
    EXPECT_EQ(files.tryOpen("OTHER", 1, FileMode::Output), 0);  // the number was left free
    files.close(1);
}

// A file open for output takes its name only when it is closed: until then the old file stays
// whole, and a power cut (the window closed) leaves it so, with nothing else in the folder.
TEST_F(FilesTest, AFileOpenForOutputReplacesTheOldOneOnlyWhenClosed) {
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "power cut" : "closed");
        // Restores the old content for the second turn, as the first one ends with the new content
        // in place.
        put("STICK.DAT", "old\r\n\x1a");
        files.open("stick.dat", 1, FileMode::Output);
        files.writeItems(1, {"new"});
        EXPECT_EQ(bytesOf("STICK.DAT"), "old\r\n\x1a");
        if (cut) {
            files.powerCut();
        } else {
            files.close(1);
        }
        EXPECT_EQ(bytesOf("STICK.DAT"), cut ? "old\r\n\x1a" : "\"new\"\r\n\x1a");
        // A count of 1 shows that no working copy is left beside the file, after a close as well
        // as after a power cut.
        const auto entries = std::distance(std::filesystem::directory_iterator(scratch.path()), {});
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(files.tryOpen("STICK.DAT", 1, FileMode::Input), 0) << "the number is free again";
        files.close(1);
    }
}

TEST_F(FilesTest, AWriteProtectedFolderIsError70) {
    // The permission bits do not hold root back, so the open would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    // Read and execute rights still let the folder be listed and searched, so what fails is the
    // creation of the file and not the lookup.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const int error = files.tryOpen("NEW.DAT", 1, FileMode::Output);
    // The rights are restored before the check, as removing entries from the folder needs write
    // permission too.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(error, pc::kDiskWriteProtect);
}

TEST_F(FilesTest, ShutdownClosesEverythingWithoutRaising) {
    files.open("A.DAT", 1, FileMode::Output);
    // 127 is the highest number accepted (128 is refused in the error table), so the closing has
    // to reach the end of the range.
    files.open("B.DAT", 127, FileMode::Random, 8);
    files.writeItems(1, {"x"});
    files.shutdown();
    EXPECT_EQ(bytesOf("A.DAT"), "\"x\"\r\n\x1a");
    // The number is free again after the shutdown, and files can still be opened. The second
    // shutdown then closes this one.
    EXPECT_EQ(files.tryOpen("C.DAT", 127, FileMode::Output), 0);
    files.shutdown();
}

// A host that keeps the folder elsewhere stores it when a change is finished: once per written
// file closed, deleted or renamed, never for files only read.
TEST_F(FilesTest, ListenersHearEachFinishedChangeOnce) {
    put("OLD.DAT", "\"x\"\r\n\x1a");
    put("REC.DAT", std::string(64, 'r'));
    struct Case {
        const char* name;
        std::function<void()> steps;
        int heard;
    };
    // The rows build on each other and must keep their order: one opens N2.DAT and the next closes
    // it, NEW.DAT from the first row is deleted later, and N3.DAT is renamed after the shutdown
    // row has written it.
    const std::vector<Case> cases = {
        {"a written file closed",
         [&] {
             files.open("NEW.DAT", 1, FileMode::Output);
             files.writeItems(1, {1});
             files.close(1);
         },
         1},
        {"an output file closed unwritten (it was emptied)",
         [&] {
             files.open("OLD.DAT", 1, FileMode::Output);
             files.close(1);
         },
         1},
        {"writing is not heard before the close...",
         [&] {
             files.open("N2.DAT", 1, FileMode::Output);
             files.writeItems(1, {1});
         },
         0},
        {"...but at the close", [&] { files.close(1); }, 1},
        {"a file only read",
         [&] {
             files.open("REC.DAT", 2, FileMode::Input);
             files.close(2);
         },
         0},
        {"a record file opened and closed unwritten",
         [&] {
             files.open("REC.DAT", 2, FileMode::Random, 32);
             files.close(2);
         },
         0},
        {"a record written, then all closed",
         [&] {
             files.open("REC.DAT", 2, FileMode::Random, 32);
             // The write marks the file as changed, and closeAll then reports it once. The same
             // open and close without a write, one row above, reports nothing.
             files.writeRecord(2, 1);
             files.closeAll();
         },
         1},
        {"the end of a program closes what is open",
         [&] {
             files.open("N3.DAT", 3, FileMode::Output);
             files.shutdown();
         },
         1},
        {"a file deleted", [&] { files.deleteFile("NEW.DAT"); }, 1},
        {"a file renamed", [&] { files.renameFile("N3.DAT", "N4.DAT"); }, 1},
        {"a failed delete changes nothing", [&] { machine.trapErrors([&] { files.deleteFile("NONE.DAT"); }); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int heard = 0;
        // The listener refers to this turn's counter. The attachment is declared after the counter
        // and so is destroyed before it.
        const pc::Attachment listening = files.onChange([&heard] { ++heard; });
        c.steps();
        EXPECT_EQ(heard, c.heard);
    }
}

}  // namespace
