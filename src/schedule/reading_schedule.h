#pragma once
// The daily memory reading: at most one a day, at a unit's first connection after the hour the
// operator chose, and at most one attempt an hour. Pure functions of `now`.
#include <optional>

#include "platform/date_time.h"
#include "register/vehicle_row.h"

namespace serwer {

// rgGodzina items read "1".."23" then "00"; the stored item index 0..23 gives hours 1..23, 0.
// No chosen item (a negative index) is taken as "00", midnight: readings still happen once a day
// and the label still shows when.
int ReadingHourFromItemIndex(int itemIndex);

// Today's reading time, or tomorrow's when today's has already passed (the lbPlanOdczytu text is
// FormatDisplayDateTime of it).
DateTime PlannedReadingTime(DateTime now, int readingHour);

// The daily-hour test: today's reading time lies after the last reading and has passed.
bool IsReadingDue(DateTime lastReading, DateTime now, int readingHour);

// The whole decision for one vehicle at a status record. When the reading is due, PROBA_ODCZYTU
// is stamped with `now`; the caller holds TableLock.
bool IsReadingDueNow(VehicleRow& row, DateTime now, int readingHour, bool receiveEnabled);

}  // namespace serwer
