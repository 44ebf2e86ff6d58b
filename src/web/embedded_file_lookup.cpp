/*
 * Looks a file up by scanning the built-in list in order and comparing names exactly; the first
 * match wins.
 */
#include "web/embedded_files.h"

namespace serwer {

std::optional<std::string_view> FindEmbeddedFile(std::string_view name) {
    for (const EmbeddedFile& file : EmbeddedFiles()) {
        if (file.name == name) {
            return file.content;
        }
    }
    return std::nullopt;
}

}  // namespace serwer
