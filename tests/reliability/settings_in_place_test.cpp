// The service set-up of the README: the program's directory is read-only and only "serwer.ini"
// in it may be written (a bind mount of the file, as systemd's ReadWritePaths makes). No
// temporary file can be made beside the settings, so they are rewritten in place.
#include <fcntl.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "register/settings.h"
#include "reliability_fixture.h"
#include "test_mounts.h"

namespace serwer::test {
namespace {

TEST(SettingsWriteBack, ReadOnlyDirectoryWithAWritableFileIsRewrittenInPlace) {
    ScratchDir dir;
    std::string error;
    auto mount = TestMount::Tmpfs(dir.path(), 1 << 20, error);
    if (!mount) {
        GTEST_SKIP() << error;
    }
    const fs::path ini = dir.path() / "serwer.ini";
    WriteFileBytes(ini, "[Ustawienia]\r\nPojazdy=WX1\r\nPort=4500\r\n[Inne]\r\nKlucz=1\r\n");
    ASSERT_EQ(::mount(ini.c_str(), ini.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_TRUE(mount->SetReadOnly(true));
    EXPECT_LT(::creat((dir.path() / "proba").c_str(), 0644), 0) << "the directory is writable";

    WriteClosingSettings(ini,
                         {.odpytywac = true, .kasowac = false, .godzinaItem = 5, .port = "4600"});
    EXPECT_EQ(ReadFileBytes(ini),
              "[Ustawienia]\r\nPojazdy=WX1\r\nPort=4600\r\nOdpytywac=1\r\nKasowac=0\r\n"
              "Godzina=5\r\n[Inne]\r\nKlucz=1\r\n");
    ::umount2(ini.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace serwer::test
