// The host option table is the one source of the options: every entry parses, and the option
// lists in the README and docs/DESIGN.md are the table's own list. PRISM_UPDATE_GOLDEN=1 rewrites
// those lists from the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "host/common/host.h"
#include "host/common/option_table.h"

namespace {

std::variant<host::Options, std::string> parse(std::vector<const char*> args) {
    // Slot 0 is the program's name, as in argv. The result is handed back as it is, so a test can
    // examine either the options or the refusal.
    args.insert(args.begin(), "PRZR");
    return host::parseOptions(static_cast<int>(args.size()), args.data());
}

// A value each option takes.
const char* goodValue(std::string_view name) {
    // Options whose value must have a certain form are listed here, and the others accept a file
    // name. A new option with a checked format needs its own line, or the table test fails on it.
    if (name == "--clock") return "1986-05-17 09:30:00";
    if (name == "--scale") return "2";
    if (name == "--monitor") return "composite";
    return "file.out";
}

TEST(HostOptionTable, EveryEntryParsesAndIsListed) {
    const std::string usage = host::optionsUsage();
    for (const host::OptionSpec& spec : host::optionTable()) {
        SCOPED_TRACE(std::string(spec.name));
        // An owned copy, because args keeps pointers into it through all the parses below and a
        // string_view need not end in a zero byte.
        const std::string name(spec.name);
        // The space after the name keeps an option from being found merely as the beginning of a
        // longer one.
        EXPECT_NE(usage.find("  " + name + (spec.argument.empty() ? " " : " " + std::string(spec.argument))),
                  std::string::npos);
        std::vector<const char*> args{name.c_str()};
        // An option that only goes with another.
        if (name == "--replay-out") args = {"--replay", "run.replay", name.c_str()};
        if (!spec.argument.empty()) {
            // Alone, it asks for its value.
            const auto missing = parse({name.c_str()});
            ASSERT_TRUE(std::holds_alternative<std::string>(missing));
            EXPECT_EQ(std::get<std::string>(missing), name + " needs a value");
            args.push_back(goodValue(spec.name));
        }
        // Parsed first without --headless and then with it, so one pass shows both whether the
        // entry is accepted and whether its host restriction is enforced.
        const auto windowed = parse(args);
        args.push_back("--headless");
        const auto headless = parse(args);
        // The message is fetched only when the expectation fails, which is when the variant does
        // hold a string.
        EXPECT_TRUE(std::holds_alternative<host::Options>(headless)) << std::get<std::string>(headless);
        if (spec.hosts == host::OptionHosts::headless) {
            ASSERT_TRUE(std::holds_alternative<std::string>(windowed));
            EXPECT_EQ(std::get<std::string>(windowed), name + " works with --headless only");
        } else {
            EXPECT_TRUE(std::holds_alternative<host::Options>(windowed));
        }
    }
}

TEST(HostOptionTable, HelpIsAskedForAndWinsOverTheHostCheck) {
    // --script without --headless would be refused, yet --help, though it comes last, must still
    // get through.
    const auto parsed = parse({"--script", "x.script", "--help"});
    ASSERT_TRUE(std::holds_alternative<host::Options>(parsed));
    EXPECT_TRUE(std::get<host::Options>(parsed).help);
}

// The fenced block after the line holding `marker`: its text and where it starts and ends.
struct Block {
    // Both stay npos unless the marker and both fences are found.
    std::size_t begin = std::string::npos, end = std::string::npos;
};

Block findBlock(const std::string& text, const std::string& marker) {
    Block block;
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return block;
    const std::size_t fence = text.find("```\n", text.find('\n', at));
    if (fence == std::string::npos) return block;
    // Skips three backticks and the newline. If the fence is at 2 and the block holds "ab" and a
    // newline, begin is 6 and end is 9.
    const std::size_t begin = fence + 4;
    const std::size_t end = text.find("```\n", begin);
    if (end == std::string::npos) return block;
    return {begin, end};
}

TEST(HostOptionTable, TheDocsShowTheTablesOwnList) {
    const std::string marker = "<!-- host options:";
    const std::string list = host::optionsList();
    const bool update = std::getenv("PRISM_UPDATE_GOLDEN") != nullptr;
    for (const char* doc : {"README.md", "docs/DESIGN.md"}) {
        SCOPED_TRACE(doc);
        const std::string path = std::string(PRISM_SOURCE_DIR) + "/" + doc;
        std::string text = testing_support::readBytes(path);
        const Block block = findBlock(text, marker);
        // Stops before npos is used as a position, and also makes an update fail on a document
        // that has no list to rewrite.
        ASSERT_NE(block.begin, std::string::npos)
            << "no option list: a line with \"" << marker << " ... -->\" followed by a fenced block";
        if (update) {
            // Only the text between the fences is replaced, so the marker and fences remain for
            // the next run to find.
            text.replace(block.begin, block.end - block.begin, list);
            testing_support::writeBytes(path, text);
            continue;
        }
        EXPECT_EQ(text.substr(block.begin, block.end - block.begin), list)
            << "the option list differs from the table in src/host/common/options.cpp; "
               "PRISM_UPDATE_GOLDEN=1 rewrites it";
    }
}

}  // namespace
