// option_docs: writes the host option table into the files made from it at build time, so that
// they list the same options as --help:
//
//   option_docs manpage TEMPLATE OUT    the line `.\" %OPTIONS%` becomes the OPTIONS section
//   option_docs launcher TEMPLATE OUT   `%PATH_OPTIONS%` becomes the options that name a file, as
//                                       a shell case pattern (--script | --stats | ...)
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/common/option_table.h"

namespace {

// Text as roff reads it literally: backslashes escaped, every hyphen a minus sign (option names),
// and a leading period or quote kept from being read as a request.
std::string roffText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string manpageOptions() {
    std::string out;
    for (const host::OptionSpec& spec : host::optionTable()) {
        out += ".TP\n\\fB" + roffText(spec.name) + "\\fR";
        if (!spec.argument.empty()) out += " \\fI" + roffText(spec.argument) + "\\fR";
        out += "\n" + roffText(host::optionHelpText(spec)) + "\n";
    }
    return out;
}

std::string pathOptionsPattern() {
    std::string out;
    for (const host::OptionSpec& spec : host::optionTable()) {
        if (!spec.namesPath()) continue;
        if (!out.empty()) out += " | ";
        out += spec.name;
    }
    return out;
}

// `text` with every `token` replaced; false when there is none.
bool replaceAll(std::string& text, const std::string& token, const std::string& by) {
    bool found = false;
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size())) {
        text.replace(at, token.size(), by);
        found = true;
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "manpage" && mode != "launcher") {
        std::cerr << "usage: option_docs manpage|launcher TEMPLATE OUT\n";
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << argv[2] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    const bool manpage = mode == "manpage";
    const std::string token = manpage ? ".\\\" %OPTIONS%\n" : "%PATH_OPTIONS%";
    if (!replaceAll(text, token, manpage ? manpageOptions() : pathOptionsPattern())) {
        std::cerr << argv[2] << ": has no " << token << " to replace\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << text;
    if (!out.flush()) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
