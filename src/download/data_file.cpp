/*
 * Names and writes a reading's .sve archive: the name joins the directory, the safe registration
 * text and the time, and the image bytes become the archive's single entry.
 */
#include "download/data_file.h"

#include "platform/append_log.h"
#include "platform/cp1250.h"
#include "platform/log_files.h"
#include "platform/safe_file_name.h"
#include "platform/zip_writer.h"

namespace serwer {

std::string DataFileName(const std::string& directory, const std::string& registrationText,
                         DateTime now) {
    std::string name = directory;
    // Only an empty directory stays without a separator, so the name is then relative; for example
    // "out" becomes "out/" and "out/" is kept as it is.
    if (!name.empty() && name.back() != '/') {
        name += '/';
    }
    return name + SafeFileNamePart(registrationText) + FormatFileTime(now) + kDataFileExtension;
}

std::string StoreDataFile(const TMemoryImage& image, const std::string& directory,
                          const std::string& registrationText, const Clock& clock) {
    // One reading of the clock names the file and stamps its entry.
    const DateTime now = clock.Now();
    const std::string fileName = DataFileName(directory, registrationText, now);
    const std::string content = image.WriteTo();

    // The log line is written before the archive, so a log that cannot be written throws before
    // any data file exists.
    AppendLog(Utf8ToCp1250(registrationText) + "zapisano " + std::to_string(content.size()) +
                  " bajtow danych w pliku sve",
              VehicleLogFileName(registrationText), clock);
    WriteSingleEntryZip(fileName, kDataFileEntryName, content, now);
    return fileName;
}

}  // namespace serwer
