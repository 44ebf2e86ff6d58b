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

namespace serwer::unit_sim {

inline constexpr std::uint8_t kDownloadRequestCode = 0xAD;  // then the 8 identifier bytes
inline constexpr std::uint8_t kPageRepeatCode = 0xAC;       // then two BCD bytes of page number
// The erase command repeats the end block: 0xDC 0xBA and two BCD bytes.
inline constexpr std::size_t kDownloadRequestParameters = 8;
inline constexpr std::size_t kNumberParameters = 2;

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
