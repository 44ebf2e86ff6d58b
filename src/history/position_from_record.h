#pragma once
// A unit's status record as a position of the history, decoded by the same decoders that fill
// the vehicle's row, so the history and the grid never disagree about what a unit said.
#include "history/position.h"
#include "platform/date_time.h"
#include "protocol/status_record.h"

namespace serwer {

// Unlike the row, which keeps its last good time and position, each position stands alone: an
// impossible date leaves both times empty and an undecodable coordinate leaves it empty.
// A speed or mileage that is not BCD throws ConversionError, as it does for the row.
Position PositionFromRecord(const TStatusRecord& record, DateTime receivedAt);

}  // namespace serwer
