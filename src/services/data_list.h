// DataList: a program's built-in data list, its constant items in program order.
//
// Items are kept as the texts they are written with: numbers ("12", "-3", "2.5") and strings,
// optionally in double quotes ("\"(Expert)  \"" keeps its blanks; an unquoted string loses the
// blanks around it). Labelled blocks mark the places restoreData can move the read position to.
// Reading takes the next item and converts it to the target type; reading past the last item
// is error 5 (the programs' lists always match their reads).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/machine.h"
#include "services/numbers.h"

namespace pc {

class DataList {
public:
    struct Block {
        std::string label;  // may be empty: a block no restoreData names
        std::vector<std::string> items;
    };

    DataList(Machine& machine, std::vector<Block> blocks) : machine_(machine) {
        for (auto& block : blocks) {
            if (!block.label.empty()) labels_.emplace_back(std::move(block.label), items_.size());
            for (auto& item : block.items) items_.push_back(std::move(item));
        }
    }

    // readDataItem into an integer (rounded, 6 outside 16 bits), a real or a string.
    int readInteger() { return roundToInteger(machine_, parseNumber(next())); }
    float readReal() { return static_cast<float>(parseNumber(next())); }
    std::string readString() {
        std::string text = next();
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return {};
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    }

    // Moves the read position to the first item of the labelled block (the first item of the
    // list for an empty label). An unknown label is error 5.
    void restoreData(std::string_view label = {}) {
        machine_.poll();
        if (label.empty()) {
            position_ = 0;
            return;
        }
        for (const auto& [name, index] : labels_) {
            if (name == label) {
                position_ = index;
                return;
            }
        }
        machine_.raise(kIllegalFunctionCall);
    }

private:
    std::string next() {
        machine_.poll();
        if (position_ >= items_.size()) machine_.raise(kIllegalFunctionCall);
        return items_[position_++];
    }

    Machine& machine_;
    std::vector<std::string> items_;
    std::vector<std::pair<std::string, std::size_t>> labels_;
    std::size_t position_ = 0;
};

}  // namespace pc
