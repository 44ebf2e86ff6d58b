/*
 * Parses one server command at the front of the received bytes. The first byte chooses the
 * command, and with it the header length and how many parameter bytes follow. ReadParameters
 * unescapes the parameters until enough have been collected. The returned length counts the raw
 * bytes used, header included, so the caller can drop them. When the bytes so far hold only part
 * of a command, nothing is returned; the caller keeps them and tries again once more bytes arrive.
 */
#include "unit-sim/server_command.h"

#include "protocol/escaping.h"
#include "protocol/wire.h"

namespace serwer::unit_sim {
namespace {

// Reads `count` escaped parameter bytes from `stream` starting at `position`. An ESC that starts
// no known pair stands for itself, as the server's own unescaping takes it. Nothing when the
// stream ends first.
std::optional<std::size_t> ReadParameters(std::string_view stream, std::size_t position,
                                          std::size_t count, std::string& out) {
    // Counts the unescaped output, not the raw input. With count 2, an escaped pair followed by
    // one plain byte uses three stream bytes.
    while (out.size() < count) {
        if (position >= stream.size()) {
            return std::nullopt;
        }
        const auto byte = std::uint8_t(stream[position]);
        if (byte != kEsc) {
            out += char(byte);
            ++position;
            continue;
        }
        if (position + 1 >= stream.size()) {
            return std::nullopt;  // the code byte has not arrived yet
        }
        switch (std::uint8_t(stream[position + 1])) {
            case kEscapedDle:
                out += char(kDle);
                position += 2;
                break;
            case kEscapedEtx:
                out += char(kEtx);
                position += 2;
                break;
            case kEscapedEsc:
                out += char(kEsc);
                position += 2;
                break;
            // Only the ESC itself is used here, so the byte after it is read afterwards on its
            // own, as a parameter byte.
            default:
                out += char(kEsc);
                position += 1;
        }
    }
    return position;
}

std::optional<ServerCommand> WithParameters(ServerCommandKind kind, std::string_view pending,
                                            std::size_t headerLength, std::size_t count) {
    ServerCommand command{kind, {}, 0};
    const auto end = ReadParameters(pending, headerLength, count, command.parameters);
    if (!end) {
        return std::nullopt;
    }
    // The end position is measured from the start of the stream, so it already covers the header.
    command.length = *end;
    return command;
}

}  // namespace

std::optional<ServerCommand> NextServerCommand(std::string_view pending) {
    if (pending.empty()) {
        return std::nullopt;
    }
    const auto first = std::uint8_t(pending[0]);
    if (first == kDownloadRequestCode) {
        return WithParameters(ServerCommandKind::kDownloadRequest, pending, 1,
                              kDownloadRequestParameters);
    }
    if (first == kPageRepeatCode) {
        return WithParameters(ServerCommandKind::kPageRepeat, pending, 1, kPageNumberSize);
    }
    // A lone first marker byte may be the start of an erase command, so the reader waits for the
    // next byte before deciding.
    if (first == kEndMarker0) {
        if (pending.size() < kMarkerSize) {
            return std::nullopt;
        }
        // When the second byte is not kEndMarker1, control falls through, and the first byte alone
        // is reported as unknown.
        if (std::uint8_t(pending[1]) == kEndMarker1) {
            return WithParameters(ServerCommandKind::kErase, pending, kMarkerSize, kPageNumberSize);
        }
    }
    return ServerCommand{ServerCommandKind::kUnknownByte, std::string(1, pending[0]), 1};
}

}  // namespace serwer::unit_sim
