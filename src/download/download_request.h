#pragma once
// The request that makes a unit send its whole memory.
#include <cstdint>
#include <span>

#include "platform/tcp_connection.h"
#include "platform/timings.h"
#include "protocol/status_record.h"

namespace serwer {

// Pauses (beforeDownloadRequest), sends kDownloadRequestCode and the unit identifier bytes, each
// escaped, in one write, and pauses again (afterDownloadRequest). `unitId` is in the order the
// status record carries it. A server stop cuts the pauses short; the write then fails with
// ConnectionError.
void RequestDownload(std::span<const std::uint8_t, status_field::kUnitIdWidth> unitId,
                     Connection& connection, const Timings& timings);

}  // namespace serwer
