/*
 * Helpers that run poppler's pdftotext and pdfinfo through a shell and read what they print, so
 * tests can check a report PDF's text, page count and metadata. RunOutput collects a command's
 * whole standard output. PdfText and PdfInfo build on it, PdfPages reads the Pages value from
 * PdfInfo, and Occurrences and TextLines work on the returned text.
 */
#pragma once
// Reading a report PDF back with poppler's pdftotext and pdfinfo.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace serwer::test {

// Returns everything the command wrote to standard output, or an empty string when popen fails;
// the exit status from pclose is dropped, so a failing tool reads as short or empty output.
inline std::string RunOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        ::pclose(pipe);
    }
    return output;
}

// The text of the whole PDF, or of one page, keeping each printed line on one text line.
inline std::string PdfText(const std::filesystem::path& pdf, int page = 0) {
    std::string range;
    if (page > 0) {
        // For page 3 this gives " -f 3 -l 3", first and last page both 3; page 0 or below leaves
        // the range out and converts every page.
        range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
    }
    return RunOutput("pdftotext -layout" + range + " '" + pdf.string() + "' -");
}

inline std::string PdfInfo(const std::filesystem::path& pdf, const std::string& key) {
    std::istringstream info(RunOutput("pdfinfo '" + pdf.string() + "'"));
    for (std::string line; std::getline(info, line);) {
        // rfind at position 0 is a prefix test, so key "Pages" matches "Pages:          3" and the
        // spaces after the colon are skipped; a line with only the key and colon gives an empty
        // value.
        if (line.rfind(key + ":", 0) == 0) {
            const auto value = line.find_first_not_of(' ', key.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return {};
}

inline int PdfPages(const std::filesystem::path& pdf) {
    const std::string pages = PdfInfo(pdf, "Pages");
    // An empty value, from a missing key or a failed pdfinfo run, counts as zero pages.
    return pages.empty() ? 0 : std::stoi(pages);
}

inline int Occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" in "aaa" counts 2.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace serwer::test
