#pragma once
// The commands a unit receives from the server, read off the raw byte stream. Each command is a
// header sent as it stands and parameter bytes that are escaped one by one; there is no length
// or terminator, so a command can arrive split over several reads: the reader then waits for
// more bytes. A byte that starts no command is passed over on its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/status_record.h"

namespace serwer::unit_sim {

// Parameter bytes after kDownloadRequestCode: the unit identifier. The page repeat and the erase
// command (the end block) carry a page number of kPageNumberSize bytes.
inline constexpr std::size_t kDownloadRequestParameters = status_field::kUnitIdWidth;

enum class ServerCommandKind { kDownloadRequest, kPageRepeat, kErase, kUnknownByte };

struct ServerCommand {
    ServerCommandKind kind = ServerCommandKind::kUnknownByte;
    std::string parameters;  // unescaped; for an unknown byte, the byte itself
    std::size_t length = 0;  // bytes of the stream the command took
};

// The command at the start of `pending`; nothing while `pending` is empty or holds only the
// beginning of a command.
std::optional<ServerCommand> NextServerCommand(std::string_view pending);

}  // namespace serwer::unit_sim
