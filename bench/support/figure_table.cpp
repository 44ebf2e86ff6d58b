/*
 * Collects labelled figures, formatted to text as they are added, and prints them under an
 * underlined title with labels aligned left and values aligned right.
 */
#include "support/figure_table.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace serwer::bench {

void FigureTable::Add(const std::string& label, double value, const std::string& unit,
                      int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    lines_.push_back({label, text, unit});
}

void FigureTable::AddText(const std::string& label, const std::string& text) {
    lines_.push_back({label, text, ""});
}

void FigureTable::Print() const {
    std::size_t labelWidth = 0;
    std::size_t valueWidth = 0;
    for (const auto& line : lines_) {
        labelWidth = std::max(labelWidth, line.label.size());
        valueWidth = std::max(valueWidth, line.value.size());
    }
    std::cout << "\n" << title_ << "\n" << std::string(title_.size(), '-') << "\n";
    for (const auto& line : lines_) {
        // Labels are padded to the longest plus two spaces and values right-aligned to the widest:
        // labels "a" and "cpu" with values "7.0" and "12.5" give "a" four spaces and "7.0" one
        // leading space.
        std::cout << "  " << line.label << std::string(labelWidth - line.label.size() + 2, ' ')
                  << std::string(valueWidth - line.value.size(), ' ') << line.value;
        if (!line.unit.empty()) {
            std::cout << " " << line.unit;
        }
        std::cout << "\n";
    }
    std::cout << std::flush;
}

}  // namespace serwer::bench
