// The real program run as a service: no display, the word "start", then SIGTERM or SIGINT from
// the service manager. The settings file lies beside the executable, so the test runs a copy of
// the built program in a scratch directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "register/program_dir.h"
#include "register/settings.h"
#include "scratch_dir.h"

namespace serwer::test {
namespace {

// Beside the tests in the build tree: <build>/tests/app_tests and <build>/src/app/serwer.
std::filesystem::path BuiltProgram() {
    return ProgramDir().parent_path() / "src" / "app" / "serwer";
}

pid_t RunProgram(const std::filesystem::path& dir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        const std::string program = (dir / "serwer").string();
        ::execl(program.c_str(), program.c_str(), "start", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The exit status, or -1 when the program did not end in time.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

bool WaitForText(const std::filesystem::path& file, const std::string& text,
                 std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFileBytes(file).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(ServiceRunTest, TerminationSignalsStopTheServerAndWriteTheSettings) {
    if (!std::filesystem::exists(BuiltProgram())) {
        GTEST_SKIP() << "the program is not built: " << BuiltProgram();
    }
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ScratchDir dir;
        std::filesystem::copy_file(BuiltProgram(), dir.path() / "serwer");
        WriteFileBytes(dir.path() / "serwer.ini",
                       "[Ustawienia]\r\nPojazdy=WX1\r\nKatalog=dane\r\nPort=0\r\nGodzina=7\r\n"
                       "[Inne]\r\nKlucz=1\r\n");

        const pid_t pid = RunProgram(dir.path());
        ASSERT_GT(pid, 0);
        // The housekeeping line is logged once the window has been shown and has started the
        // server.
        const bool shown = WaitForText(dir.path() / "log.txt", "Usuwamy stare pliki svi",
                                       std::chrono::seconds(60));
        ::kill(pid, signalNumber);
        const int exitStatus = WaitForExit(pid, std::chrono::seconds(60));
        ASSERT_TRUE(shown);
        EXPECT_EQ(exitStatus, 0);

        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dane"));
        const Settings written = ReadSettingsFile(dir.path() / "serwer.ini");
        EXPECT_EQ(written.godzinaItem, 7);
        EXPECT_EQ(written.port, "0");
        EXPECT_TRUE(written.kasowac);
        EXPECT_FALSE(written.odpytywac);
        const std::string text = ReadFileBytes(dir.path() / "serwer.ini");
        EXPECT_NE(text.find("Odpytywac=0"), std::string::npos);
        EXPECT_NE(text.find("Pojazdy=WX1"), std::string::npos);
        EXPECT_NE(text.find("[Inne]\r\nKlucz=1"), std::string::npos);
    }
}

}  // namespace
}  // namespace serwer::test
