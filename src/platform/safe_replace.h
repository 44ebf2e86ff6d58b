#pragma once
// Replacing a file so that a reader, or a crash at any moment, finds the old content or the new
// content whole: the new bytes go to a temporary file beside the target, are flushed to disk and
// renamed over the target, and the directory is flushed so that the rename itself lasts. Every
// file the server writes whole ("Aktualne.txt", ".sve" data files, "serwer.ini") goes through
// here.
#include <functional>
#include <string>
#include <string_view>

namespace serwer {

// The temporary files end in this marker and six random characters, so that the clean-up after
// a crash cannot mistake an operator's file (say "Aktualne.txt.kopia1") for one of them.
inline constexpr std::string_view kReplacementMarker = ".serwer-zapis-";

enum class ReplaceFallback {
    kNone,
    // When no temporary file can be made beside the target (a read-only directory holding a
    // writable file, as for a service's settings file), rewrite the file in place and flush it.
    kInPlace,
};

// Replaces `path` with `content`; a symbolic link stays a link and the file it points to is
// replaced. The file keeps the permissions of the file it replaces (0644 when new). Throws
// SerwerError "Nie można zapisać pliku <path> : <reason>"; the old file is then untouched, except
// by an in-place rewrite that failed half way.
void ReplaceFile(const std::string& path, std::string_view content,
                 ReplaceFallback fallback = ReplaceFallback::kNone);

// The same replacement for a writer that makes the new file itself, such as an archive library:
// `write` gets the name of a fresh, empty temporary file beside the target and leaves the whole
// new content under that name (it may put another file in its place). An error it throws
// passes, and the temporary file is removed.
void ReplaceFileBy(const std::string& path,
                   const std::function<void(const std::string& temporary)>& write);

// Removes the temporary files that replacements of `path` left when the process was killed;
// for the start, before any replacement can be under way.
void RemoveStaleReplacements(const std::string& path);

}  // namespace serwer
