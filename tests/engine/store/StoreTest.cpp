/*
 * Tests a persistent store of integers by key, kept in a SQLite file: defaults, durability, the
 * write-ahead log, recovery from unusable files and the fallback to memory. The fixture gives each
 * test a fresh folder and collects warnings in one list, so a test can check both the outcome and
 * how often the store complained. Helpers go behind the store's back with raw bytes or SQL, to
 * cause damage or to inspect what was left. Several tests close a store by ending a scope before
 * they look at the file, since closing folds the log into it.
 */
#include "engine/store/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Store;

// A file that cannot be opened reads as an empty string, without a failure of its own.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites the file in place instead of replacing it, so a store that already has it open meets
// the new bytes. The stream closes on return, which flushes them.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The same seed gives the same bytes on every run, so a failing case can be repeated.
std::string RandomBytes(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// Runs SQL on a file directly, the way another tool (or a damaged install) would leave it.
void RunSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied first, because sqlite3_exec allocates the message and the next call frees it.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked only after the close, since a failed ASSERT returns at once and would leave the
    // database open. It leaves just this helper, so the calling test carries on.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Gives -1 when the file cannot be opened or has no readable kv, a count that no test expects.
long long CountRows(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    long long rows = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM kv", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        rows = sqlite3_column_int64(stmt, 0);
    }
    // Both calls accept null, so this runs whichever step above failed. The statement goes first,
    // because sqlite3_close refuses a connection that still has unfinalized statements.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Every file the library opens goes through this layer over the default one, which counts the
// syncs asked for on the thread that installed it (a store's own worker syncs freely).
class SyncCountingFiles {
public:
    SyncCountingFiles() {
        real_ = sqlite3_vfs_find(nullptr);
        // Starting from a copy means that entries not replaced below, such as deleting a file, run
        // the default layer's functions directly.
        vfs_ = *real_;
        vfs_.zName = "sync-counting";
        // SQLite allocates this many bytes for each open file, so it must cover the wrapper and,
        // behind it, the default layer's own file object.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &Open;
        // The 1 makes this the default layer, so a store opened from now on uses it without being
        // told. Files opened earlier stay uncounted.
        sqlite3_vfs_register(&vfs_, 1);
        Self() = this;
    }
    // Makes the former default the default again. Files opened through this layer must be closed
    // by then, as they use the method table held in this object.
    ~SyncCountingFiles() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
        Self() = nullptr;
    }
    int syncs() const { return syncs_; }
    void Reset() { syncs_ = 0; }

private:
    struct File {
        // Must stay the first member: SQLite hands back a sqlite3_file pointer, which is cast to
        // File.
        sqlite3_file base;
        sqlite3_file* real;  // right behind this struct
    };
    // The file methods are plain function pointers that receive only the file, so they find the
    // counter through this static pointer. That allows one instance at a time.
    static SyncCountingFiles*& Self() {
        static SyncCountingFiles* self = nullptr;
        return self;
    }
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* self = static_cast<SyncCountingFiles*>(vfs->pAppData);
        File* file = reinterpret_cast<File*>(f);
        // One File past the start is the space reserved through szOsFile, where the default layer
        // builds its object.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = self->real_->xOpen(self->real_, name, file->real, flags, outFlags);
        // SQLite closes a file only if pMethods is set, so it is left null when the open failed.
        file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &self->Methods(file->real->pMethods) : nullptr;
        return rc;
    }
    // Fills the table on the first successful open and then reuses it; a nonzero iVersion marks it
    // as filled. The forwarding functions look up the real methods of their own file at each call,
    // so two files with different default tables each reach the right functions.
    const sqlite3_io_methods& Methods(const sqlite3_io_methods* real) {
        if (methods_.iVersion) return methods_;
        realMethods_ = real;
        methods_ = *real;
        methods_.xClose = [](sqlite3_file* f) {
            const int rc = Real(f)->pMethods->xClose(Real(f));
            f->pMethods = nullptr;
            return rc;
        };
        methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
        methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xWrite(Real(f), b, n, o); };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
        methods_.xSync = [](sqlite3_file* f, int flags) {
            // The sync is passed on whether or not it is counted, so durability is the same as
            // without this layer.
            if (std::this_thread::get_id() == Self()->thread_) ++Self()->syncs_;
            return Real(f)->pMethods->xSync(Real(f), flags);
        };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
        methods_.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
        methods_.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
        methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
        methods_.xShmMap = [](sqlite3_file* f, int r, int sz, int e, void volatile** p) { return Real(f)->pMethods->xShmMap(Real(f), r, sz, e, p); };
        methods_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); };
        methods_.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        methods_.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
        methods_.xFetch = nullptr;  // no memory mapping: every read goes through xRead
        methods_.xUnfetch = nullptr;
        // Version 2 includes the shared memory methods that the write-ahead log needs. Version 3
        // would promise xFetch and xUnfetch, which are null here, so the number is capped; a lower
        // one is kept as it is.
        methods_.iVersion = std::min(real->iVersion, 2);
        return methods_;
    }

    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    const sqlite3_io_methods* realMethods_ = nullptr;
    std::thread::id thread_ = std::this_thread::get_id();
    std::atomic<int> syncs_{0};
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "contort-store-XXXXXX").string();
        // Replaces the X characters in the string itself with a unique name, so the pattern
        // becomes the path of the new folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "store.sqlite";
    }
    void TearDown() override {
        // A test may stop early with the folder still read-only, and its entries could not be
        // deleted then, so the owner's rights are restored first.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    std::unique_ptr<Store> OpenStore() { return OpenStoreIn(dir); }
    // The callback writes to this fixture's warnings, so the store must not outlive the fixture.
    std::unique_ptr<Store> OpenStoreIn(const fs::path& dataDir) {
        return std::make_unique<Store>(dataDir, [this](const std::string& m) { warnings.push_back(m); });
    }

    // Finds what the store moved aside by the prefix of its name. A journal moved along with its
    // database is skipped, so one bad file counts once; a directory counts too.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("store.sqlite.corrupt-", 0) == 0 && name.find("-journal") == std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path dir;
    fs::path file;
    std::vector<std::string> warnings;
};

TEST_F(StoreTest, AbsentKeyGivesTheDefaultAndIsNotPresent) {
    auto store = OpenStore();
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(store->GetInt("levelNumber"), 0);
    EXPECT_EQ(store->GetInt("levelNumber", 7), 7);
    EXPECT_FALSE(store->HasKey("levelNumber"));

    store->SetInt("levelNumber", 0);
    EXPECT_TRUE(store->HasKey("levelNumber"));
    EXPECT_EQ(store->GetInt("levelNumber", 7), 0);  // a stored 0 is not "absent"
    EXPECT_FALSE(store->HasKey("levelnumber"));     // keys are case-sensitive
    EXPECT_TRUE(warnings.empty());
}

TEST_F(StoreTest, ValuesSurviveReopening) {
    const std::vector<std::pair<std::string, int>> values = {
        {"levelNumber", 3}, {"tutorialWasDisplayed", 1}, {"zero", 0},
        {"negative", -42}, {"max", INT_MAX}, {"min", INT_MIN}};
    {
        auto store = OpenStore();
        store->SetInt("levelNumber", 99);  // overwritten below
        for (const auto& [key, value] : values) store->SetInt(key, value);
    }
    auto store = OpenStore();
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(store->GetInt(key, 12345), value) << key;
    }
    // Six keys and six rows: writing levelNumber a second time changed its row instead of adding
    // another.
    EXPECT_EQ(CountRows(file), static_cast<long long>(values.size()));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(StoreTest, WriteSurvivesAProcessKilledRightAfterIt) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves with _exit, which skips the exit handlers and buffered output inherited
        // from the test process. The codes tell where it gave up: 3 for a warning, 4 for a store
        // that is not persistent, 5 if the signal did not end it.
        Store store(dir, [](const std::string&) { _exit(3); });
        if (!store.IsPersistent()) _exit(4);
        store.SetInt("levelNumber", 5);
        store.SetInt("tutorialWasDisplayed", 1);
        raise(SIGKILL);  // no destructor, no close: only what each call made durable remains
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that gave up exits normally instead of by a signal, and its code is then printed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    auto store = OpenStore();
    EXPECT_EQ(store->GetInt("levelNumber"), 5);
    EXPECT_EQ(store->GetInt("tutorialWasDisplayed"), 1);
    EXPECT_TRUE(warnings.empty());
}

// The game stores a value inside a frame: no store write may wait for the disk there, the first
// after opening included (a fresh log's header is synced at open instead).
TEST_F(StoreTest, WritesAfterOpeningNeverSyncOnTheWritingThread) {
    // Installed before either store is opened, so their files pass through it. Being declared
    // before the store, it is also destroyed after it, when no file uses its methods any more.
    SyncCountingFiles files;
    { OpenStore()->SetInt("levelNumber", 1); }  // an existing store, as the game finds it
    auto store = OpenStore();
    ASSERT_TRUE(store->IsPersistent());
    // Opening may sync, so whatever was counted up to here is dropped.
    files.Reset();
    for (int i = 0; i < 300; ++i) store->SetInt("levelNumber", i);
    EXPECT_EQ(files.syncs(), 0);
    EXPECT_EQ(store->GetInt("levelNumber"), 299);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(StoreTest, WritesGoThroughALogThatClosingFoldsIntoOnePlainFile) {
    // Enough writes to set a background fold going while more writes arrive.
    const fs::path log = dir / "store.sqlite-wal";
    {
        auto store = OpenStore();
        for (int i = 0; i < 2500; ++i) store->SetInt("key " + std::to_string(i % 7), i);
        EXPECT_TRUE(fs::exists(log)) << "writes are expected to go through the log";
    }
    EXPECT_FALSE(fs::exists(log)) << "closing folds the log into the file";
    // A reader that only knows plain files finds every last value.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Log mode is recorded in the database file itself, so "delete" shows that closing switched
    // the file back to an ordinary rollback journal.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "delete");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    auto store = OpenStore();
    // Key k was last written by the largest i up to 2499 with i % 7 == k. For k = 1 that is 2499 -
    // 2498 % 7 = 2499 - 6 = 2493.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(store->GetInt("key " + std::to_string(k)), 2499 - (2499 - k) % 7) << k;
    EXPECT_TRUE(warnings.empty());
}

TEST_F(StoreTest, KeysAreDataNeverSql) {
    // The explicit length of 8 keeps the zero byte and what follows it. Cut at that byte, the key
    // would equal "nul" and overwrite its value, so the pair shows that keys are stored by length.
    const std::vector<std::string> keys = {
        "a'; DROP TABLE kv; --", "\"quoted\"", "semi;colon", "percent%_", "", "ключ", "nul",
        std::string("nul\0byte", 8), "?1"};
    {
        auto store = OpenStore();
        for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 1);
    }
    auto store = OpenStore();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store->GetInt(keys[i]), static_cast<int>(i) + 1) << "key #" << i;
    }
    // The quote in the first key must not end it early and leave a key named "a".
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(CountRows(file), static_cast<long long>(keys.size()));
    EXPECT_TRUE(warnings.empty());
}

// One way to spoil a store: make leaves something unusable at the given path, and name labels the
// case when it fails.
struct BadFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
};

// In each case opening must move the bad entry aside unchanged, warn once and start an empty store
// that works, and a second open must find that store in order. The last four cases are readable by
// SQLite or not even files, so a check for damaged bytes alone would not catch them.
TEST_F(StoreTest, UnusableFileIsMovedAsideForAnEmptyStore) {
    const std::vector<BadFile> cases = {
        {"random bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192, 1)); }},
        {"a few random bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(37, 2)); }},
        {"store truncated to nothing",
         [](const fs::path& f) {
             { Store store(f.parent_path(), [](const std::string&) {}); store.SetInt("levelNumber", 3); }
             // SQLite takes a file of zero length for a new, empty database and reports no error,
             // so the store has to notice this case by itself.
             fs::resize_file(f, 0);
         }},
        {"truncated store",
         [](const fs::path& f) {
             {
                 Store store(f.parent_path(), [](const std::string&) {});
                 for (int i = 0; i < 400; ++i) store.SetInt("key number " + std::to_string(i), i);
             }
             // The beginning of the file stays intact, so the damage lies in the missing pages
             // behind it.
             fs::resize_file(f, fs::file_size(f) / 2);
         }},
        {"header of a store only",
         [](const fs::path& f) {
             { Store store(f.parent_path(), [](const std::string&) {}); store.SetInt("levelNumber", 3); }
             // A SQLite header is 100 bytes long, so this cut falls in the middle of it.
             fs::resize_file(f, 60);
         }},
        {"directory",
         [](const fs::path& f) {
             fs::create_directory(f);
             // Gives the folder some content, so the test can tell that it was moved whole and not
             // emptied or made anew.
             WriteBytes(f / "inside", "x");
         }},
        {"database of something else",
         [](const fs::path& f) { RunSql(f, "CREATE TABLE scores (who TEXT, points INT)"); }},
        {"table with other columns",
         [](const fs::path& f) { RunSql(f, "CREATE TABLE kv (name TEXT PRIMARY KEY, amount REAL, note TEXT)"); }},
        {"table without a primary key",
         [](const fs::path& f) { RunSql(f, "CREATE TABLE kv (key TEXT, value INTEGER)"); }},
        {"view in place of the table",
         [](const fs::path& f) {
             // The view has the expected column names, but SQLite cannot insert into a plain view.
             RunSql(f, "CREATE TABLE t (key TEXT PRIMARY KEY, value INTEGER); CREATE VIEW kv AS SELECT * FROM t");
         }},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Starts over with an empty folder, because AsideFiles would also count what earlier cases
        // left.
        fs::remove_all(dir);
        fs::create_directory(dir);
        warnings.clear();
        bad.make(file);
        // Taken before the store opens, since the path holds a different file afterwards. A
        // directory has no bytes to compare and is checked by its content instead.
        const bool wasFile = fs::is_regular_file(file);
        const std::string original = wasFile ? ReadBytes(file) : "";

        {
            auto store = OpenStore();
            ASSERT_TRUE(store->IsPersistent());
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find("moved it to"), std::string::npos) << warnings[0];
            EXPECT_FALSE(store->HasKey("levelNumber"));
            EXPECT_FALSE(store->HasKey("key number 1"));
            store->SetInt("levelNumber", 2);
            EXPECT_EQ(store->GetInt("levelNumber"), 2);
        }

        const auto aside = AsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(warnings[0].find(aside[0].string()), std::string::npos) << warnings[0];
        if (wasFile) {
            EXPECT_EQ(ReadBytes(aside[0]), original) << "the bad file is kept as it was";
        } else {
            EXPECT_TRUE(fs::is_regular_file(aside[0] / "inside"));
        }

        // The count stays at 1 because the replacement is a proper store that opens without
        // complaint.
        auto reopened = OpenStore();
        EXPECT_EQ(reopened->GetInt("levelNumber"), 2);
        EXPECT_EQ(warnings.size(), 1u);
    }
}

TEST_F(StoreTest, EachBadFileKeepsItsOwnAsideName) {
    for (unsigned round = 0; round < 3; ++round) {
        WriteBytes(file, RandomBytes(4096, 10 + round));
        auto store = OpenStore();
        EXPECT_TRUE(store->IsPersistent());
    }
    // Three bad files in quick succession must leave three files, so a new aside name may not
    // replace an earlier one.
    const auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 3u);
    EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(StoreTest, WarningsShowTheDamagedFilesBytesEscaped) {
    // Column names a damaged or hostile file holds must not reach the terminal as raw bytes.
    RunSql(file, "CREATE TABLE kv (\"na\x1b[2J\xff\" TEXT PRIMARY KEY, \"v\nalue\" INTEGER)");
    auto store = OpenStore();
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& warning = warnings[0];
    // The escape byte, the byte 0xff and the newline each appear as a backslash, an x and two hex
    // digits, so the newline inside the second name reads \x0a.
    EXPECT_NE(warning.find("(na\\x1b[2J\\xff TEXT PRIMARY KEY, v\\x0aalue INTEGER)"), std::string::npos) << warning;
    // Allows printable ASCII only, 0x20 to 0x7e. Where char is signed, bytes from 0x80 up are
    // negative and fail the first comparison; elsewhere they fail the second.
    for (const char c : warning) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << static_cast<int>(c) << " in " << warning;
}

TEST_F(StoreTest, FileDamagedWhileOpenIsMovedAsideOnTheNextCall) {
    // The call that meets the damage must still return normally: a read gives its default and a
    // lookup gives false, as the old values are gone with the file.
    const std::vector<std::pair<const char*, std::function<void(Store&)>>> calls = {
        {"SetInt", [](Store& s) { s.SetInt("b", 2); }},
        {"GetInt", [](Store& s) { EXPECT_EQ(s.GetInt("a", -1), -1); }},
        {"HasKey", [](Store& s) { EXPECT_FALSE(s.HasKey("a")); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        warnings.clear();

        auto store = OpenStore();
        store->SetInt("a", 1);
        // Overwrites the file under the open connection. The store learns of it only when it next
        // uses the file.
        WriteBytes(file, RandomBytes(4096, 7));

        call(*store);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("moved it to"), std::string::npos) << warnings[0];
        EXPECT_EQ(AsideFiles().size(), 1u);
        EXPECT_TRUE(store->IsPersistent());

        store->SetInt("c", 3);
        // Closes the store first, so the next one reads what was really written to the replacement
        // file.
        store.reset();
        auto reopened = OpenStore();
        EXPECT_EQ(reopened->GetInt("c"), 3);
        EXPECT_FALSE(reopened->HasKey("a"));
        EXPECT_EQ(warnings.size(), 1u);
    }
}

TEST_F(StoreTest, FolderThatCannotBeMadeKeepsValuesInMemory) {
    // A plain file cannot contain a folder whoever asks, so this case also works for the
    // superuser, unlike those based on permissions.
    WriteBytes(dir / "plain-file", "not a folder");
    auto store = OpenStoreIn(dir / "plain-file" / "data");
    EXPECT_FALSE(store->IsPersistent());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("memory"), std::string::npos) << warnings[0];

    EXPECT_EQ(store->GetInt("levelNumber", 4), 4);
    store->SetInt("levelNumber", 6);
    store->SetInt("tutorialWasDisplayed", 1);
    EXPECT_TRUE(store->HasKey("levelNumber"));
    EXPECT_EQ(store->GetInt("levelNumber"), 6);
    // The one warning came from opening; later calls in memory add none.
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(StoreTest, ReadOnlyFolderKeepsStoredValuesAndWritesInMemory) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    // The temporary store is closed at the end of this statement, so the value is in the file
    // before the folder is locked.
    OpenStore()->SetInt("levelNumber", 3);
    // The database file itself stays writable, but SQLite can no longer create its log or journal
    // beside it.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    {
        auto store = OpenStore();
        EXPECT_EQ(store->GetInt("levelNumber"), 3);
        store->SetInt("levelNumber", 4);
        store->SetInt("tutorialWasDisplayed", 1);
        EXPECT_EQ(store->GetInt("levelNumber"), 4);
        EXPECT_FALSE(store->IsPersistent());
        // Two writes were kept in memory, yet the user is told only once.
        EXPECT_EQ(warnings.size(), 1u);
    }
    fs::permissions(dir, fs::perms::owner_all);
    // Finding the old 3 shows that the 4 never reached the file.
    EXPECT_EQ(OpenStore()->GetInt("levelNumber"), 3);
}

TEST_F(StoreTest, FileWithoutReadPermissionIsMovedAside) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    OpenStore()->SetInt("levelNumber", 3);
    // Renaming a file needs rights on its folder, not on the file, so an unreadable file can still
    // be moved aside.
    fs::permissions(file, fs::perms::none);
    auto store = OpenStore();
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_FALSE(store->HasKey("levelNumber"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(AsideFiles().size(), 1u);
}

TEST_F(StoreTest, StoredValueThatIsNotA32BitIntegerGivesTheDefault) {
    // Opening and closing a store creates the kv table that the insert below needs.
    OpenStore().reset();
    // SQLite lets a value differ from its column's type, so all three rows go in. The huge one is
    // 2 to the power of 40, far beyond 32 bits.
    RunSql(file, "INSERT INTO kv VALUES ('text', 'abc'), ('huge', 1099511627776), ('real', 2.5)");
    auto store = OpenStore();
    for (const char* key : {"text", "huge", "real"}) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(store->GetInt(key, -7), -7) << key;
    }
    // One warning for each unusable read; asking whether the key exists adds none.
    EXPECT_EQ(warnings.size(), 3u);
    // Writing a proper value replaces the bad one, so the key works again.
    store->SetInt("huge", 1);
    EXPECT_EQ(store->GetInt("huge"), 1);
}

TEST_F(StoreTest, WriteObserverSeesEveryWriteInOrder) {
    std::vector<std::pair<std::string, int>> seen;
    auto observe = [&](const std::string& key, int value) { seen.emplace_back(key, value); };

    auto store = OpenStore();
    store->SetWriteObserver(observe);
    store->SetInt("levelNumber", 1);
    store->SetInt("tutorialWasDisplayed", 1);
    store->SetInt("levelNumber", 2);
    // A read must not reach the observer, so it has no entry in the expected list.
    store->GetInt("levelNumber");

    // A store made without a folder lives in memory but reports its writes in the same way.
    Store memoryOnly;
    memoryOnly.SetWriteObserver(observe);
    memoryOnly.SetInt("levelNumber", 9);

    const std::vector<std::pair<std::string, int>> expected = {
        {"levelNumber", 1}, {"tutorialWasDisplayed", 1}, {"levelNumber", 2}, {"levelNumber", 9}};
    EXPECT_EQ(seen, expected);
}

TEST_F(StoreTest, ProcessWideStoreIsInMemoryUntilOpened) {
    // The store is shared by the whole process, so whatever an earlier test left in it is dropped
    // first.
    Store::Close();
    Store::Instance().SetInt("levelNumber", 8);
    EXPECT_FALSE(Store::Instance().IsPersistent());
    EXPECT_EQ(Store::Instance().GetInt("levelNumber"), 8);

    Store& opened = Store::Open(dir, [this](const std::string& m) { warnings.push_back(m); });
    EXPECT_EQ(&opened, &Store::Instance());
    EXPECT_TRUE(Store::Instance().IsPersistent());
    // A value set while the store was in memory is not carried over into the file.
    EXPECT_FALSE(Store::Instance().HasKey("levelNumber"));
    Store::Instance().SetInt("levelNumber", 1);

    Store::Open(dir);  // reopening the same folder replaces the first connection
    EXPECT_EQ(Store::Instance().GetInt("levelNumber"), 1);
    Store::Close();
    EXPECT_FALSE(Store::Instance().IsPersistent());
    // Closing twice in a row is allowed and raises no warning.
    Store::Close();
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
