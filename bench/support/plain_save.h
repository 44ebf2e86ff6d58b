#pragma once
// The file work of one save of "Aktualne.txt" without the table: the same bytes written to a
// temporary file beside the target, flushed to disk, renamed over the target, and the rename made
// durable by flushing the directory.
#include <string>
#include <string_view>

namespace serwer::bench {

// std::runtime_error when a step fails. Without `sync` both flushes are left out.
void PlainSave(const std::string& path, std::string_view bytes, bool sync = true);

}  // namespace serwer::bench
