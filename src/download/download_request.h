#pragma once
// The request that makes a unit send its whole memory.
#include <cstdint>
#include <span>

#include "platform/tcp_connection.h"
#include "platform/timings.h"

namespace serwer {

inline constexpr std::uint8_t kDownloadRequestCode = 0xAD;

// Pauses (beforeDownloadRequest), sends 0xAD and the unit identifier bytes, each escaped, in one
// write, and pauses again (afterDownloadRequest). `unitId` is in the order the status record
// carries it. A server stop cuts the pauses short; the write then fails with ConnectionError.
void RequestDownload(std::span<const std::uint8_t, 8> unitId, Connection& connection,
                     const Timings& timings);

}  // namespace serwer
