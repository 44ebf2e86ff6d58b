#pragma once
// A printed table of measured figures: a label, a value and its unit on each line.
#include <string>
#include <vector>

namespace serwer::bench {

class FigureTable {
public:
    explicit FigureTable(std::string title) : title_(std::move(title)) {}

    // `decimals` digits after the point.
    void Add(const std::string& label, double value, const std::string& unit, int decimals = 1);
    // A line whose value is a text (a verdict, a setting).
    void AddText(const std::string& label, const std::string& text);

    void Print() const;

private:
    struct Line {
        std::string label;
        std::string value;
        std::string unit;
    };
    std::string title_;
    std::vector<Line> lines_;
};

}  // namespace serwer::bench
