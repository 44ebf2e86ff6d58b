#pragma once
// DataDir, the directory of "Aktualne.txt" and the data files, from "Katalog": used unchanged,
// so a relative path is relative to the current directory, not to the program's.
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace serwer {

// Carries the message the operator sees before the program ends (UTF-8).
class DataDirError : public SerwerError {
public:
    using SerwerError::SerwerError;
};

// Makes sure DataDir (UTF-8) is a directory: an existing one is used as it is, a missing one is
// created one level deep (missing parents are not). An empty name, a name taken by something that
// is no directory, or a failed creation throws DataDirError.
void PrepareDataDir(std::string_view dataDir);

std::string DataDirErrorMessage(std::string_view dataDir);

}  // namespace serwer
