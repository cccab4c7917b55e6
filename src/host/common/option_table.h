// The host options as one table: the parser, --help, the manual page and the docs' option lists
// are all made from it, so they cannot drift apart.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/common/host.h"

namespace host {

// Which hosts an option belongs to. The window refuses a headless-only option; --headless
// ignores a window-only one.
enum class OptionHosts { both, window, headless };

struct OptionSpec {
    std::string_view name;  // "--scale"
    // What follows it, "N"; empty for a switch. FILE... or DIR... names a path, which the
    // launcher makes absolute before it enters the play folder.
    std::string_view argument;
    std::string_view help;  // one paragraph, filled to the width where it is shown
    OptionHosts hosts;
    // Takes the option (and its value; empty for a switch) into `options`; a message on refusal.
    std::optional<std::string> (*apply)(Options& options, const std::string& value);
    // A replay drives the machine and starts it as the recorded run started: this option would
    // change that, so --replay refuses it.
    bool replayDecides = false;

    bool namesPath() const { return argument.starts_with("FILE") || argument.starts_with("DIR"); }
};

// Every option, in the order they are listed.
std::span<const OptionSpec> optionTable();

// The help text with what the hosts column adds ("; with --headless only").
std::string optionHelpText(const OptionSpec& spec);

// The option list as --help prints it and the README and docs/DESIGN.md show it: one option a
// line, the help text from column 24, filled to 77 columns.
std::string optionsList();

}  // namespace host
