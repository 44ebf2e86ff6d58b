/*
 * Replaces bytes that could make a name reach outside its directory.
 */
#include "platform/safe_file_name.h"

namespace serwer {

std::string SafeFileNamePart(std::string_view text) {
    std::string safe(text);
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Dots are judged on the input, not on the copy being changed: a lone dot stays ("AB.1"),
        // while "a..b" becomes "a__b", so ".." can never name a parent directory.
        const bool dotOfRun = byte == '.' && ((i > 0 && text[i - 1] == '.') ||
                                              (i + 1 < text.size() && text[i + 1] == '.'));
        if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F || dotOfRun) {
            safe[i] = '_';
        }
    }
    return safe;
}

}  // namespace serwer
