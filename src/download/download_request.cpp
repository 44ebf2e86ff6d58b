/*
 * Sends the download request between two pauses: the code byte goes unescaped and the unit
 * identifier escaped, both in a single write.
 */
#include "download/download_request.h"

#include <string>

#include "protocol/escaping.h"
#include "protocol/wire.h"

namespace serwer {

void RequestDownload(std::span<const std::uint8_t, status_field::kUnitIdWidth> unitId,
                     Connection& connection, const Timings& timings) {
    connection.Pause(timings.beforeDownloadRequest);
    std::string command(1, char(kDownloadRequestCode));
    command += EscapeText(std::string(unitId.begin(), unitId.end()));
    connection.Write(command);
    connection.Pause(timings.afterDownloadRequest);
}

}  // namespace serwer
