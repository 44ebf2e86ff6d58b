// The "serwer.ini" reader: any bytes give settings without a crash, and writing the four closing
// keys reads back what was written while every other key keeps its value.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/ini_file.h"
#include "register/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace serwer;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniFile file = IniFile::FromBytes(bytes);
    const Settings before = ReadSettings(file);

    file.WriteString("Ustawienia", "Port", "4501");
    file.WriteInteger("Ustawienia", "Godzina", 7);
    const IniFile again = IniFile::FromBytes(file.Bytes());
    const Settings after = ReadSettings(again);
    FUZZ_CHECK(after.port == "4501");
    FUZZ_CHECK(after.godzinaItem == 7);
    FUZZ_CHECK(after.dataDir == before.dataDir);
    FUZZ_CHECK(after.parametr == before.parametr);
    return 0;
}
