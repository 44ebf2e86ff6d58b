#pragma once
// The web page's own files (src/web/static: the page, its script and style, the login page),
// built into the program.
#include <optional>
#include <span>
#include <string_view>

namespace serwer {

struct EmbeddedFile {
    std::string_view name;  // "index.html", as in src/web/static
    std::string_view content;
};

std::span<const EmbeddedFile> EmbeddedFiles();

// The file's content; nothing for a name that is not built in.
std::optional<std::string_view> FindEmbeddedFile(std::string_view name);

}  // namespace serwer
