/*
 * Exercises HistoryStore on real SQLite files in scratch directories. Every Position field
 * survives a round trip, and queries match one registration exactly over an inclusive time range.
 * A second connection reads beside the writer, and retention deletes in bounded batches. Damaged
 * files are renamed aside with the open time and replaced, and a killed writer loses at most its
 * batch in flight. Stores are opened at the fixed kOpenTime so that aside names can be predicted,
 * and Reader inspects the file through a connection of its own.
 */
#include "history/history_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace serwer {
namespace {

using test::ScratchDir;

// Positions are placed in minutes from kT0; kOpenTime gives the suffix 2024_05_06_07_08_09 of
// aside names.
const DateTime kT0 = *MakeDateTime(2024, 5, 6, 7, 0, 0);
const DateTime kOpenTime = *MakeDateTime(2024, 5, 6, 7, 8, 9);

DateTime At(int minutes) {
    return kT0 + std::chrono::minutes(minutes);
}

// A position with every field set to something other than its default.
Position PositionAt(const std::string& registration, int minutes, std::int32_t mileage = 1) {
    // The unit time is two hours before the position time and the received time three seconds
    // after it, so each clock is distinct; mileage doubles as a tag that Mileages reads back.
    Position p;
    p.registration = registration;
    p.unitId = "ABCDEF0123456789";
    p.unitTime = At(minutes) - std::chrono::hours(2);
    p.positionTime = At(minutes);
    p.receivedAt = At(minutes) + std::chrono::seconds(3);
    p.latitude = -52.2057500123;
    p.longitude = 19.3909333456;
    p.speedKmh = 123.45;
    p.gpsFix = true;
    p.engineOn = true;
    p.fuel = "Sonda-58 %";
    p.mileage = mileage;
    p.driver = "ABC";
    p.urz2 = true;
    return p;
}

HistoryStore OpenIn(const ScratchDir& dir) {
    return HistoryStore::Open(dir.path(), kOpenTime).store;
}

std::vector<int> Mileages(const std::vector<Position>& positions) {
    std::vector<int> out;
    for (const Position& p : positions) {
        out.push_back(p.mileage);
    }
    return out;
}

// A connection of its own, as another process would have.
struct Reader {
    explicit Reader(const ScratchDir& dir)
        : database(dir.path() / kHistoryFileName, SQLITE_OPEN_READONLY) {}
    // Gives the first column of the first row, or empty text when the query gives no row.
    std::string Text(const std::string& sql) {
        Statement s(database, sql);
        return s.Step() ? s.ColumnText(0) : std::string();
    }
    Database database;
};

TEST(HistoryStore, KeepsEveryFieldAndNothingForMissingValues) {
    ScratchDir dir;
    Position full = PositionAt("KR1234", 0);
    full.driver = std::string("A\0C", 3);  // the row keeps a zero byte of the code; so do we
    full.registration = "\u0141\u00F3d\u017A";
    Position sparse = PositionAt("\u0141\u00F3d\u017A", 1);
    // Unset optionals and false flags must come back as such, not as zeros.
    sparse.unitTime = std::nullopt;
    sparse.latitude = sparse.longitude = std::nullopt;
    sparse.gpsFix = sparse.engineOn = sparse.urz2 = false;
    {
        auto store = OpenIn(dir);
        const Position batch[] = {full, sparse};
        store.Append(batch);
    }
    auto reopened = OpenIn(dir);
    EXPECT_EQ(reopened.Query("\u0141\u00F3d\u017A", At(0), At(1)),
              (std::vector<Position>{full, sparse}));
}

TEST(HistoryStore, QueryTakesOneVehicleInTimeOrderWithBothEndsIncluded) {
    ScratchDir dir;
    auto store = OpenIn(dir);
    // This row (mileage 99) is received inside the range but has no position time, and it is never
    // returned: queries go by position time.
    Position noTime = PositionAt("KR1", 5, 99);
    noTime.positionTime = std::nullopt;
    // Mileage tags for KR1: minute 0 gives 1, minute 5 gives 2 and 3, minute 10 gives 4, and
    // minutes -1 and 11 lie just outside. KR2, KR12 and the row without a position time must never
    // match.
    const Position batch[] = {
        PositionAt("KR1", 10, 4), PositionAt("KR1", 0, 1),   PositionAt("KR1", 11, 98),
        PositionAt("KR1", 5, 2),  PositionAt("KR2", 5, 97),  PositionAt("KR1", -1, 96),
        PositionAt("KR1", 5, 3),  PositionAt("KR12", 5, 95), noTime,
    };
    // Two appends put the two minute-5 rows in different batches, so their order is kept across
    // commits.
    store.Append(std::span(batch).first(4));
    store.Append(std::span(batch).subspan(4));
    // Equal times keep the order they were stored in.
    EXPECT_EQ(Mileages(store.Query("KR1", At(0), At(10))), (std::vector<int>{1, 2, 3, 4}));
    // A one-instant range still takes both rows at that instant; KR12 shows that the match is not
    // by prefix.
    EXPECT_EQ(Mileages(store.Query("KR1", At(5), At(5))), (std::vector<int>{2, 3}));
    EXPECT_TRUE(store.Query("KR1", At(6), At(9)).empty());
    EXPECT_TRUE(store.Query("KR3", At(-10), At(20)).empty());
}

TEST(HistoryStore, HostileRegistrationIsStoredAndFoundAsText) {
    ScratchDir dir;
    auto store = OpenIn(dir);
    const std::string hostile = "<i>&\"x'; DROP TABLE positions;--";
    const Position batch[] = {PositionAt(hostile, 0, 1), PositionAt("KR1", 0, 2)};
    store.Append(batch);
    EXPECT_EQ(store.Query(hostile, At(0), At(0)), (std::vector<Position>{batch[0]}));
    // LIKE and GLOB wildcards and a quoted OR find nothing, so the registration is compared as
    // bound text.
    for (const std::string pattern : {"%", "_R1", "KR1' OR '1'='1", "*"}) {
        SCOPED_TRACE(pattern);
        EXPECT_TRUE(store.Query(pattern, At(0), At(0)).empty());
    }
    // The DROP in the name did nothing: both rows are still in the table.
    EXPECT_EQ(Reader(dir).Text("SELECT count(*) FROM positions"), "2");
}

TEST(HistoryStore, AnotherConnectionReadsWhileTheStoreWrites) {
    ScratchDir dir;
    auto store = OpenIn(dir);
    const Position first[] = {PositionAt("KR1", 0)};
    store.Append(first);

    Reader reader(dir);
    // Open switched the file to the write-ahead log.
    EXPECT_EQ(reader.Text("PRAGMA journal_mode"), "wal");
    // A read transaction holds its snapshot; with a rollback journal the writer would wait for it
    // and fail, with the write-ahead log it commits beside it.
    reader.database.Exec("BEGIN");
    EXPECT_EQ(reader.Text("SELECT count(*) FROM positions"), "1");
    const Position second[] = {PositionAt("KR1", 1), PositionAt("KR1", 2)};
    store.Append(second);
    // Inside the open transaction the reader still sees its snapshot of one row.
    EXPECT_EQ(reader.Text("SELECT count(*) FROM positions"), "1");
    reader.database.Exec("COMMIT");
    // After COMMIT the next statement sees the two rows appended meanwhile.
    EXPECT_EQ(reader.Text("SELECT count(*) FROM positions"), "3");
}

TEST(HistoryStore, RetentionDeletesTheOldestInBatches) {
    ScratchDir dir;
    auto store = OpenIn(dir);
    std::vector<Position> batch;
    // KR1 at minutes 0 to 9, with mileage equal to the minute.
    for (int minute = 0; minute < 10; ++minute) {
        batch.push_back(PositionAt("KR1", minute, minute));
    }
    // Without a position time its received time counts: one old, one new.
    Position oldNoTime = PositionAt("KR2", -100, 50);
    oldNoTime.positionTime = std::nullopt;
    Position newNoTime = PositionAt("KR2", 100, 51);
    newNoTime.positionTime = std::nullopt;
    batch.push_back(oldNoTime);
    batch.push_back(newNoTime);
    store.Append(batch);

    std::vector<std::size_t> deleted;
    // The loop stops at the first call that deletes fewer rows than the limit, since a full batch
    // may mean more rows wait.
    for (std::size_t n = 4; n == 4;) {
        n = store.DeleteOlderThan(At(7), 4);
        deleted.push_back(n);
    }
    // Minutes 0..6 and the old one without a time: eight, in batches of at most four.
    EXPECT_EQ(deleted, (std::vector<std::size_t>{4, 4, 0}));
    // Minute 7 stays: only rows strictly older than the cutoff go.
    EXPECT_EQ(Mileages(store.Query("KR1", At(0), At(100))), (std::vector<int>{7, 8, 9}));
    // Of KR2, only the new row without a position time (mileage 51) remains.
    EXPECT_EQ(Reader(dir).Text("SELECT group_concat(mileage) FROM positions WHERE registration "
                               "= 'KR2'"),
              "51");
    // A limit of zero deletes nothing, though all remaining rows are older than At(100).
    EXPECT_EQ(store.DeleteOlderThan(At(100), 0), 0u);
}

TEST(HistoryStore, SoundFileIsReopenedAsItIs) {
    ScratchDir dir;
    const Position batch[] = {PositionAt("KR1", 0)};
    // The temporary store is destroyed at the end of this statement, closing the file before the
    // second Open.
    HistoryStore::Open(dir.path(), kOpenTime).store.Append(batch);
    auto opened = HistoryStore::Open(dir.path(), kOpenTime);
    // A sound file is neither moved nor logged about.
    EXPECT_FALSE(opened.report.keptAsideAs);
    EXPECT_EQ(opened.report.LogText(), "");
    EXPECT_EQ(opened.store.Query("KR1", At(0), At(0)).size(), 1u);
}

// A real file with one of its table pages overwritten: the header is fine, the content is not.
void DamageATablePage(const ScratchDir& dir) {
    {
        // 2000 rows make the file longer than five 4096-byte pages, as checked below.
        auto store = OpenIn(dir);
        std::vector<Position> batch(2000, PositionAt("KR1", 0));
        store.Append(batch);
    }
    const auto path = dir.path() / kHistoryFileName;
    std::string bytes = test::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 5u * 4096);
    // Overwrites the fourth page with filler and leaves the header page as written.
    bytes.replace(3 * 4096, 4096, std::string(4096, '\x5A'));
    test::WriteFileBytes(path, bytes);
}

TEST(HistoryStore, DamagedFileIsKeptAsideAndANewOneBegun) {
    const struct {
        const char* legend;
        void (*damage)(const ScratchDir&);
        bool companions;  // -wal and -shm lie beside it
    } cases[] = {
        {"garbage bytes",
         [](const ScratchDir& d) {
             test::WriteFileBytes(d.path() / kHistoryFileName, std::string(10000, '\x7F'));
         },
         false},
        {"garbage with its log files",
         [](const ScratchDir& d) {
             // A whole page at least: sqlite drops the log of a file too short to hold one.
             test::WriteFileBytes(d.path() / kHistoryFileName, std::string(8192, '\x01'));
             // The companion files are named after the main file with -wal and -shm.
             test::WriteFileBytes(d.path() / "Historia.sqlite-wal", "wal");
             test::WriteFileBytes(d.path() / "Historia.sqlite-shm", "shm");
         },
         true},
        {"a damaged table page", DamageATablePage, false},
        {"a table of another layout",
         [](const ScratchDir& d) {
             // A valid database whose positions table has only two columns counts as damaged too.
             Database database(d.path() / kHistoryFileName,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
             database.Exec("CREATE TABLE positions (registration TEXT, position_time INTEGER)");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ScratchDir dir;
        c.damage(dir);
        // Saved before Open so the aside copy can be compared byte for byte.
        const std::string damagedBytes = test::ReadFileBytes(dir.path() / kHistoryFileName);

        auto opened = HistoryStore::Open(dir.path(), kOpenTime);
        // The aside name adds ".uszkodzony-" and kOpenTime to the file name.
        const auto keptAs = dir.path() / "Historia.sqlite.uszkodzony-2024_05_06_07_08_09";
        ASSERT_EQ(opened.report.keptAsideAs, keptAs);
        EXPECT_EQ(test::ReadFileBytes(keptAs), damagedBytes);
        EXPECT_NE(opened.report.LogText().find(keptAs.string()), std::string::npos);
        if (c.companions) {
            // The companions move with the file, under the aside name plus the same suffix.
            EXPECT_EQ(test::ReadFileBytes(dir.path() / "Historia.sqlite.uszkodzony-"
                                                       "2024_05_06_07_08_09-wal"),
                      "wal");
            EXPECT_EQ(test::ReadFileBytes(dir.path() / "Historia.sqlite.uszkodzony-"
                                                       "2024_05_06_07_08_09-shm"),
                      "shm");
        }

        // The new file starts empty and takes writes.
        EXPECT_TRUE(opened.store.Query("KR1", At(-1), At(1)).empty());
        const Position batch[] = {PositionAt("KR1", 0)};
        opened.store.Append(batch);
        EXPECT_EQ(opened.store.Query("KR1", At(-1), At(1)).size(), 1u);
    }
}

TEST(HistoryStore, SecondDamageInTheSameSecondGetsItsOwnName) {
    ScratchDir dir;
    for (int i = 0; i < 2; ++i) {
        // Each pass writes a fresh damaged file and opens it at the same kOpenTime; the second
        // aside name takes "-2" instead of overwriting the first.
        test::WriteFileBytes(dir.path() / kHistoryFileName, std::string(5000, char('a' + i)));
        HistoryStore::Open(dir.path(), kOpenTime);
    }
    EXPECT_EQ(test::ReadFileBytes(dir.path() / "Historia.sqlite.uszkodzony-2024_05_06_07_08_09"),
              std::string(5000, 'a'));
    EXPECT_EQ(test::ReadFileBytes(dir.path() / "Historia.sqlite.uszkodzony-2024_05_06_07_08_09-2"),
              std::string(5000, 'b'));
}

TEST(HistoryStore, AFileTheServerHasOnlyBegunHoldsNoPositions) {
    ScratchDir dir;
    {
        Database begun(dir.path() / kHistoryFileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        begun.Exec("PRAGMA journal_mode=WAL");  // a header, no table yet
    }
    // A file with a header but no positions table is read as empty, without an exception.
    EXPECT_TRUE(HistoryStore::OpenForReading(dir.path() / kHistoryFileName)
                    .Query("KR1", At(-1), At(1))
                    .empty());
}

TEST(HistoryStore, OpenFailureNamesTheFile) {
    ScratchDir dir;
    const auto missing = dir.path() / "no-such-directory";
    try {
        HistoryStore::Open(missing, kOpenTime);
        FAIL() << "opened in a missing directory";
    } catch (const DatabaseError& error) {
        // The message must begin with a fixed prefix, then the full path of the file and " : ".
        EXPECT_EQ(std::string(error.what())
                      .rfind("B\u0142\u0105d bazy historii " +
                                 (missing / kHistoryFileName).string() + " : ",
                             0),
                  0u)
            << error.what();
    }
}

// The next batch number the child reports; nothing at end of pipe or after a bounded wait.
std::optional<std::int32_t> ReadReport(int fd) {
    // Waits at most 30 seconds; a timeout, the end of the pipe or a short read all give nothing.
    pollfd wait{fd, POLLIN, 0};
    std::int32_t n = 0;
    if (::poll(&wait, 1, 30'000) != 1 || ::read(fd, &n, sizeof n) != sizeof n) {
        return std::nullopt;
    }
    return n;
}

// Runs in the forked child. Each batch holds batchSize copies of one position tagged with the
// batch number, and the number is reported after Append returns. _exit ends the child without
// running the test process's exit handlers.
[[noreturn]] void AppendBatchesForever(const ScratchDir& dir, int reportFd, int batchSize) {
    int code = 0;
    try {
        auto store = OpenIn(dir);
        for (std::int32_t n = 1;; ++n) {
            const std::vector<Position> batch(std::size_t(batchSize), PositionAt("KR1", 0, n));
            store.Append(batch);
            // A failed report ends the loop and the child exits with 0.
            if (::write(reportFd, &n, sizeof n) != sizeof n) {
                break;
            }
        }
    } catch (const std::exception&) {
        code = 1;
    }
    ::_exit(code);
}

TEST(HistoryStore, KilledWriterLosesAtMostTheBatchInFlight) {
    constexpr int kBatch = 500;
    constexpr std::int32_t kKillAfter = 15;
    ScratchDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        AppendBatchesForever(dir, fds[1], kBatch);
    }
    ::close(fds[1]);
    std::int32_t reported = 0;
    // Reads reports until batch 15 is confirmed or the child falls silent.
    while (reported < kKillAfter) {
        const auto n = ReadReport(fds[0]);
        if (!n) {
            break;
        }
        reported = *n;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Fails if the child went silent before its 15th report.
    ASSERT_EQ(reported, kKillAfter) << "the writer stopped reporting";
    // The child died by the signal, not by its own exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Reports written just before the kill are still in the pipe.
    while (const auto n = ReadReport(fds[0])) {
        reported = *n;
    }
    ::close(fds[0]);

    // A file whose writer was killed is reopened as sound, not moved aside.
    auto opened = HistoryStore::Open(dir.path(), kOpenTime);
    EXPECT_FALSE(opened.report.keptAsideAs);
    std::map<std::int32_t, int> perBatch;
    for (const Position& p : opened.store.Query("KR1", At(0), At(0))) {
        ++perBatch[p.mileage];
    }
    // Every reported batch whole; beyond them at most the one committed but not yet reported.
    for (std::int32_t n = 1; n <= reported; ++n) {
        EXPECT_EQ(perBatch[n], kBatch) << "batch " << n;
    }
    for (const auto& [n, count] : perBatch) {
        if (n > reported) {
            // Only the batch after the last report may be present, and then it must be whole: the
            // kill can land between its commit and its report.
            EXPECT_EQ(n, reported + 1);
            EXPECT_EQ(count, kBatch) << "batch " << n;
        }
    }
}

}  // namespace
}  // namespace serwer
