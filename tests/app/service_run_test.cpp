// The real program run as a service: no display, the word "start", then SIGTERM or SIGINT from
// the service manager. The settings file lies beside the executable, so the test runs a copy of
// the built program in a scratch directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "free_port.h"
#include "history/history_store.h"
#include "platform/cp1250.h"
#include "register/program_dir.h"
#include "register/settings.h"
#include "scratch_dir.h"
#include "unit-sim/load_run.h"

namespace serwer::test {
namespace {

// Beside the tests in the build tree: <build>/tests/app_tests and <build>/src/app/serwer.
std::filesystem::path BuiltProgram() {
    // Every test below skips when this path does not exist, so a different build layout skips them
    // rather than failing.
    return ProgramDir().parent_path() / "src" / "app" / "serwer";
}

// `openFiles`: the open-file limits the program starts with, as a shell or service manager sets
// them; nothing keeps this process's own.
pid_t RunProgram(const std::filesystem::path& dir, const rlimit* openFiles = nullptr) {
    // In the child, failures before exec end with distinct codes, 126 for chdir, 125 for
    // setrlimit, 124 for the stderr redirect and 127 for exec, so the exit status tells where it
    // stopped.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        if (openFiles != nullptr && ::setrlimit(RLIMIT_NOFILE, openFiles) != 0) {
            ::_exit(125);
        }
        // What the program says on standard error, for the test to read.
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(124);
        }
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        const std::string program = (dir / "serwer").string();
        ::execl(program.c_str(), program.c_str(), "start", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // In the parent: the child's pid, or -1 when fork failed, which the callers' ASSERT_GT
    // catches.
    return pid;
}

// The exit status, or -1 when the program did not end in time.
int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // A death by signal maps to 1000 plus its number, for SIGKILL 1009, so it cannot be
            // mistaken for an exit status of 0 to 255.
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
        // The whole file is read again every 20 ms until the text appears or the limit passes.
        if (ReadFileBytes(file).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// "Max open files  <soft>  <hard>  files" of /proc/<pid>/limits: the soft limit.
long SoftOpenFileLimitOf(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max open files", 0) == 0) {
            // The label is cut off and the first number after it, the soft limit, is read.
            std::istringstream words(line.substr(std::string("Max open files").size()));
            long soft = -1;
            words >> soft;
            return soft;
        }
    }
    return -1;
}

// What the program prints to its standard output, and its exit status.
std::pair<std::string, int> RunForOutput(const std::string& arguments) {
    const std::string command = BuiltProgram().string() + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    // pclose gives a wait status; a program that did not exit normally yields -1.
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ServiceRunTest, HelpAndVersionPrintAndEnd) {
    if (!std::filesystem::exists(BuiltProgram())) {
        GTEST_SKIP() << "the program is not built: " << BuiltProgram();
    }
    for (const char* word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        const auto [out, status] = RunForOutput(word);
        EXPECT_EQ(status, 0);
        // The spaces around the words keep each from matching inside a longer word of the help
        // text.
        for (const char* needle : {" sv ", " start", " raport ", " pozycje ", " historia ",
                                   " haslo", "serwer.ini", "Użycie: "}) {
            EXPECT_NE(out.find(needle), std::string::npos) << needle << " in\n" << out;
        }
        // The help must name the settings file by its full path beside the executable.
        EXPECT_NE(out.find((BuiltProgram().parent_path() / "serwer.ini").string()),
                  std::string::npos);
    }
    const auto [version, status] = RunForOutput("--version");
    EXPECT_EQ(status, 0);
    // SERWER_VERSION is a string literal joined to the others at compile time, so the output must
    // be exactly this one line.
    EXPECT_EQ(version, "serwer " SERWER_VERSION "\n");
}

// Lines end in CRLF and a second section [Inne] is present; the termination test checks that
// Pojazdy, Godzina and the [Inne] key come back after the program writes the file.
const char kSettings[] =
    "[Ustawienia]\r\nPojazdy=WX1\r\nKatalog=dane\r\nPort=0\r\nGodzina=7\r\nWWW=0\r\n[Inne]"
    "\r\nKlucz=1\r\n";

// A scratch directory with a copy of the program and its settings.
struct Installation {
    // dir is constructed before this body runs, so the copy and the settings go into an existing,
    // empty scratch directory.
    explicit Installation(const std::string& settings) {
        std::filesystem::copy_file(BuiltProgram(), dir.path() / "serwer");
        WriteFileBytes(dir.path() / "serwer.ini", settings);
    }
    ScratchDir dir;
};

TEST(ServiceRunTest, AServiceThatCannotWorkEndsWithItsReason) {
    if (!std::filesystem::exists(BuiltProgram())) {
        GTEST_SKIP() << "the program is not built: " << BuiltProgram();
    }
    // busy keeps its port in use for the whole loop, which the "port busy" case needs.
    const HeldPort busy;
    const struct {
        const char* legend;
        std::string lines;
        std::string reason;
    } cases[] = {
        {"port not a number", "Port=abc\r\nKatalog=dane\r\n", "'abc' is not a valid integer value"},
        {"port out of range", "Port=70000\r\nKatalog=dane\r\n", "70000"},
        {"port busy", "Port=" + std::to_string(busy.Port()) + "\r\nKatalog=dane\r\n",
         std::to_string(busy.Port())},
        {"data directory not writable", "Port=0\r\nKatalog=/proc\r\n",
         "Nie można zapisywać w katalogu danych /proc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        Installation installed("[Ustawienia]\r\n" + c.lines);
        const pid_t pid = RunProgram(installed.dir.path());
        ASSERT_GT(pid, 0);
        // Each case must end the program with status 1, with the reason in stderr.txt as UTF-8 and
        // in err.txt in CP1250.
        EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(60)), 1);
        const std::string stderrText = ReadFileBytes(installed.dir.path() / "stderr.txt");
        EXPECT_NE(stderrText.find(c.reason), std::string::npos) << stderrText;
        const std::string err = ReadFileBytes(installed.dir.path() / "err.txt");
        EXPECT_NE(err.find(Utf8ToCp1250(c.reason)), std::string::npos) << err;
    }
}

TEST(ServiceRunTest, SecondProgramOnTheSameDataDirectoryEndsAndNamesTheFirst) {
    if (!std::filesystem::exists(BuiltProgram())) {
        GTEST_SKIP() << "the program is not built: " << BuiltProgram();
    }
    Installation first(kSettings);
    const pid_t firstPid = RunProgram(first.dir.path());
    ASSERT_GT(firstPid, 0);
    // The housekeeping log line marks the first program as running; started is asserted only after
    // the first program is stopped, so a failed start still leaves no process behind.
    const bool started = WaitForText(first.dir.path() / "log.txt", "Usuwamy stare pliki svi",
                                     std::chrono::seconds(60));

    // A second installation whose data directory is the first one's.
    Installation second(
        "[Ustawienia]\r\nPort=0\r\nKatalog=" + (first.dir.path() / "dane").string() + "\r\n");
    // Its Katalog is the first installation's absolute dane directory, so both programs claim the
    // same data directory.
    const pid_t secondPid = RunProgram(second.dir.path());
    const int secondExit = WaitForExit(secondPid, std::chrono::seconds(60));
    ::kill(firstPid, SIGTERM);
    EXPECT_EQ(WaitForExit(firstPid, std::chrono::seconds(60)), 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(secondExit, 1);
    const std::string stderrText = ReadFileBytes(second.dir.path() / "stderr.txt");
    // The refusal must name the first program by its pid.
    EXPECT_NE(stderrText.find("(proces " + std::to_string(firstPid) + ")"), std::string::npos)
        << stderrText;
}

TEST(ServiceRunTest, OpenFileLimitIsRaisedAndATooLowHardLimitIsReported) {
    if (!std::filesystem::exists(BuiltProgram())) {
        GTEST_SKIP() << "the program is not built: " << BuiltProgram();
    }
    Installation installed(kSettings);
    const ScratchDir& dir = installed.dir;
    // A shell's soft limit under a hard limit too low for a fleet.
    const rlimit shell{1024, 4096};
    // The child starts with soft 1024 and hard 4096; the program is expected to raise its soft
    // limit to the hard one, 4096, and warn because 4096 is below the 16384 the warning names.
    const pid_t pid = RunProgram(dir.path(), &shell);
    ASSERT_GT(pid, 0);
    const bool started =
        WaitForText(dir.path() / "log.txt", "Usuwamy stare pliki svi", std::chrono::seconds(60));
    // Read from /proc while the program is still running, before SIGTERM.
    const long soft = SoftOpenFileLimitOf(pid);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(60)), 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(soft, 4096);
    const std::string err = ReadFileBytes(dir.path() / "err.txt");
    const std::string warning =
        "Twardy limit otwartych plik\xF3w 4096 jest za niski dla floty "
        "(potrzeba co najmniej 16384; limit mi\xEAkki podniesiony z 1024 "
        "do 4096)";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    // find and rfind agree only when the phrase occurs once, which the check above has already
    // found.
    EXPECT_EQ(err.find("Twardy limit"), err.rfind("Twardy limit")) << "said more than once";
}

TEST(ServiceRunTest, TerminationSignalsStopTheServerAndWriteTheSettings) {
    if (!std::filesystem::exists(BuiltProgram())) {
        GTEST_SKIP() << "the program is not built: " << BuiltProgram();
    }
    // Both signals must give exit status 0 and leave rewritten settings behind.
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        Installation installed(kSettings);
        const ScratchDir& dir = installed.dir;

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
        // kSettings has no Kasowac, yet it reads back true, and Odpytywac is written as 0;
        // Godzina=7 comes back as godzinaItem 7 and Port stays "0".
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

// Positions in the history file, read as another program would; -1 while it cannot be read.
long StoredPositions(const std::filesystem::path& file) {
    // Opened read-only on each call; any exception from opening or querying yields -1, below every
    // target count, so the polling loops keep waiting.
    try {
        Database database(file, SQLITE_OPEN_READONLY);
        Statement count(database, "SELECT count(*) FROM positions");
        // count(*) returns one row; 0 covers a Step that returns none.
        return count.Step() ? long(count.ColumnInt64(0)) : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

TEST(ServiceRunTest, KilledOutrightTheHistoryKeepsWhatItCommittedAndGoesOn) {
    if (!std::filesystem::exists(BuiltProgram())) {
        GTEST_SKIP() << "the program is not built: " << BuiltProgram();
    }
    const int port = FreePort();
    // The simulated units' clock says 2011: the history keeps every day.
    Installation installed(
        "[Ustawienia]\r\nKatalog=dane\r\nHistoriaDni=0\r\nPort=" + std::to_string(port) + "\r\n");
    const auto& dir = installed.dir.path();
    const auto history = dir / "dane" / kHistoryFileName;
    const auto started = [&] {
        return WaitForText(dir / "log.txt", "Usuwamy stare pliki svi", std::chrono::seconds(60));
    };
    unit_sim::LoadOptions load;
    load.unit.port = std::uint16_t(port);
    load.unit.sessionTimeout = std::chrono::milliseconds(500);  // not waiting for the close
    load.concurrent = 40;
    load.registrationPrefix = "K";

    pid_t pid = RunProgram(dir);
    ASSERT_TRUE(started());
    load.units = 40;
    unit_sim::RunLoad(load);
    // One 30-second deadline covers both waiting loops below, the second one included.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (StoredPositions(history) < 40 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // All 40 positions of the first load must be stored before the kill phase starts.
    ASSERT_EQ(StoredPositions(history), 40);

    // Killed while units keep reporting and batches are being written.
    load.units = 400;
    std::thread more([&] { unit_sim::RunLoad(load); });
    while (StoredPositions(history) < 60 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    // The exit status is not checked: SIGKILL ends the process by signal.
    WaitForExit(pid, std::chrono::seconds(10));
    // Waits for the load thread to finish against the dead server before counting.
    more.join();
    const long afterKill = StoredPositions(history);
    // Nothing counted before the kill may be lost, so at least the 60 seen then must remain.
    EXPECT_GE(afterKill, 60);

    // The next start finds a sound file, keeps it and adds to it.
    std::filesystem::remove(dir / "log.txt");
    pid = RunProgram(dir);
    ASSERT_TRUE(started());
    load.units = 1;
    load.registrationPrefix = "PO";
    unit_sim::RunLoad(load);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, std::chrono::seconds(60)), 0);
    // Exactly one more position: the file was kept as it was and the single PO unit was added to
    // it.
    EXPECT_EQ(StoredPositions(history), afterKill + 1);
    EXPECT_EQ(ReadFileBytes(dir / "err2.txt").find("Uszkodzona baza historii"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "dane")) {
        EXPECT_EQ(entry.path().filename().string().find("uszkodzony"), std::string::npos)
            << entry.path();
    }
}

}  // namespace
}  // namespace serwer::test
