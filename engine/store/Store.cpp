#include "engine/store/Store.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <climits>
#include <chrono>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "store.sqlite";
constexpr const char* kExpectedColumns = "(key TEXT PRIMARY KEY, value INTEGER)";
// Pages of write-ahead log (4 KiB each, a write or two per page) after which a worker folds the
// log back into the file, so a long session's log stays a few megabytes.
constexpr int kFoldAfterPages = 1000;

// Starts a write-ahead log that has been folded completely into the file again from its
// beginning, with a commit that changes nothing: one stored integer flipped and flipped back in
// one transaction. The first commit into a fresh log syncs the log's header, even without syncs
// on commit: this one takes that sync, wherever it is called from, instead of the next value the
// game stores. It rewrites a page of values, not the file's first page, which later calls keep
// reading from the file itself, so damage to the file is still noticed. A store without values
// has nothing to rewrite: there the game's first value starts the log.
void RestartLog(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
    const char* flip = "UPDATE kv SET value = ~value WHERE rowid = (SELECT min(rowid) FROM kv WHERE typeof(value) = 'integer')";
    if (sqlite3_exec(db, flip, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, flip, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// A file whose content the library rejects: moved aside at any time.
bool IsCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// While opening an existing file, also a file the library cannot read at all.
bool IsUnreadable(int rc) {
    const int primary = rc & 0xff;
    return IsCorruption(rc) || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

// Text read from a damaged file, fit for a terminal: control and non-ASCII bytes as \xNN, and
// never more than a line's worth.
std::string Printable(std::string_view text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            out += {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
        }
        if (out.size() > 200) return out + "...";
    }
    return out;
}

// The library's messages can quote names from the file (a damaged schema's, say).
std::string ErrorText(sqlite3* db, int rc) {
    if (db && sqlite3_errcode(db) == rc) return Printable(sqlite3_errmsg(db));
    return sqlite3_errstr(rc);
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

std::unique_ptr<Store>& ProcessStore() {
    static std::unique_ptr<Store> store;
    return store;
}

}  // namespace

Store::Store() = default;

Store::Store(const std::filesystem::path& dataDir, WarningSink warn)
    : file_(dataDir / kFileName), warn_(std::move(warn)) {
    OpenOrRecover();
}

Store::~Store() { CloseDb(); }

Store& Store::Open(const std::filesystem::path& dataDir, WarningSink warn) {
    auto& store = ProcessStore();
    store.reset();  // the old connection goes before a new one opens the same file
    store = std::make_unique<Store>(dataDir, std::move(warn));
    return *store;
}

Store& Store::Instance() {
    auto& store = ProcessStore();
    if (!store) store = std::make_unique<Store>();
    return *store;
}

void Store::Close() { ProcessStore().reset(); }

void Store::SetWarningSink(WarningSink warn) { warn_ = std::move(warn); }

void Store::SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

int Store::GetInt(const std::string& key, int defaultValue) {
    for (int attempt = 0; db_; ++attempt) {
        const Lookup found = Find(key);
        if (found.rc != SQLITE_OK) {
            HandleFailure(found.rc, "reading \"" + key + "\"", attempt);
            continue;
        }
        if (!found.found) return defaultValue;
        if (!found.isInteger || found.value < INT_MIN || found.value > INT_MAX) {
            Warn("store: \"" + key + "\" in " + file_.string() +
                 " holds something other than a 32-bit integer; using " + std::to_string(defaultValue));
            return defaultValue;
        }
        return static_cast<int>(found.value);
    }
    const auto it = memory_.find(key);
    return it == memory_.end() ? defaultValue : it->second;
}

bool Store::HasKey(const std::string& key) {
    for (int attempt = 0; db_; ++attempt) {
        const Lookup found = Find(key);
        if (found.rc == SQLITE_OK) return found.found;
        HandleFailure(found.rc, "reading \"" + key + "\"", attempt);
    }
    return memory_.count(key) > 0;
}

void Store::SetInt(const std::string& key, int value) {
    for (int attempt = 0; db_; ++attempt) {
        const int rc = Put(key, value);
        if (rc == SQLITE_OK) break;
        HandleFailure(rc, "writing \"" + key + "\"", attempt);
    }
    if (!db_) memory_[key] = value;
    if (observer_) observer_(key, value);
}

void Store::OpenOrRecover() {
    const fs::path dir = file_.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            FallBackToMemory("cannot create the data folder " + dir.string() + " (" + ec.message() + ")");
            return;
        }
    }
    std::string why;
    switch (OpenFile(why)) {
    case OpenResult::Ok:
        return;
    case OpenResult::Bad:
        Recover(why);
        return;
    case OpenResult::Unavailable:
        FallBackToMemory(file_.string() + " " + why);
        return;
    }
}

Store::OpenResult Store::OpenFile(std::string& why) {
    std::error_code ec;
    const fs::file_status status = fs::status(file_, ec);
    const bool existed = fs::exists(status);
    if (existed && !fs::is_regular_file(status)) {
        why = "is not a regular file";
        return OpenResult::Bad;
    }
    // The library takes an empty file for a new database and would start afresh without a word.
    // An empty file is what a truncation leaves of a store (or a run killed before its very
    // first write, which cannot be told apart), so it is reported like any other damage.
    if (existed && fs::file_size(file_, ec) == 0 && !ec) {
        why = "is empty (0 bytes)";
        return OpenResult::Bad;
    }

    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        why = std::string(existed ? "cannot be opened" : "cannot be created") + " (" + ErrorText(db_, rc) + ")";
        CloseDb();
        return existed ? OpenResult::Bad : OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game may hold the lock for a moment; never wait long inside a frame.
    sqlite3_busy_timeout(db_, 1000);

    auto failed = [&](int code, const std::string& doing) {
        why = "cannot be " + doing + " (" + ErrorText(db_, code) + ")";
        if (IsCorruption(code)) why = "is not a usable database (" + ErrorText(db_, code) + ")";
        const bool bad = existed ? IsUnreadable(code) : IsCorruption(code);
        CloseDb();
        return bad ? OpenResult::Bad : OpenResult::Unavailable;
    };

    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        const std::string verdict = text ? text : "";
        sqlite3_finalize(check);
        if (verdict != "ok") {
            CloseDb();
            why = "is corrupt (" + Printable(verdict) + ")";
            return OpenResult::Bad;
        }
    } else {
        sqlite3_finalize(check);
        return failed(rc, "read");
    }

    const OpenResult schema = CheckSchema(why);
    if (schema != OpenResult::Ok) {
        // A read-only file with a good table still has values worth keeping in memory.
        if (schema == OpenResult::Bad) CloseDb();
        return schema;
    }

    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "is read-only";
        return OpenResult::Unavailable;
    }
    // Only a file found good is switched to the log: a bad one goes aside as it was found.
    rc = ChooseJournal();
    if (rc != SQLITE_OK) return failed(rc, "read");

    rc = sqlite3_prepare_v3(db_, "SELECT value FROM kv WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                            &select_, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)", -1,
                                SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    }
    if (rc != SQLITE_OK) {
        // The table exists with the right columns but cannot be read or written (a view, say).
        why = "has an unusable table kv (" + ErrorText(db_, rc) + ")";
        const bool bad = (rc & 0xff) == SQLITE_ERROR || IsCorruption(rc);
        CloseDb();
        return bad ? OpenResult::Bad : OpenResult::Unavailable;
    }
    return OpenResult::Ok;
}

Store::OpenResult Store::CheckSchema(std::string& why) {
    auto failed = [&](int code) {
        why = "cannot be read (" + ErrorText(db_, code) + ")";
        return IsUnreadable(code) ? OpenResult::Bad : OpenResult::Unavailable;
    };

    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(
        db_, "SELECT count(*), count(CASE WHEN type = 'table' AND name = 'kv' THEN 1 END) FROM sqlite_schema", -1,
        &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    const long long objects = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    const bool hasTable = rc == SQLITE_ROW && sqlite3_column_int64(stmt, 1) > 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return failed(rc);
    if (objects > 0 && !hasTable) {
        why = "has no table kv";
        return OpenResult::Bad;
    }

    if (objects == 0) {
        // A new file, or one left empty by a crash before its table was made.
        rc = sqlite3_exec(db_, "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            why = "cannot be written (" + ErrorText(db_, rc) + ")";
            return IsCorruption(rc) ? OpenResult::Bad : OpenResult::Unavailable;
        }
    }

    struct Column {
        std::string name, type;
        int pk;
    };
    std::vector<Column> columns;
    rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(kv)", -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto text = [&](int i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string(t ? t : "");
        };
        columns.push_back({text(1), text(2), sqlite3_column_int(stmt, 5)});
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failed(rc);

    if (columns.empty()) {
        why = "has no table kv";
        return OpenResult::Bad;
    }
    auto is = [](const Column& c, std::string_view name, std::string_view type, int pk) {
        return sqlite3_stricmp(c.name.c_str(), std::string(name).c_str()) == 0 &&
               sqlite3_stricmp(c.type.c_str(), std::string(type).c_str()) == 0 && c.pk == pk;
    };
    if (columns.size() != 2 || !is(columns[0], "key", "TEXT", 1) || !is(columns[1], "value", "INTEGER", 0)) {
        std::string found;
        for (const Column& c : columns) {
            found += (found.empty() ? "" : ", ") + c.name + (c.type.empty() ? "" : " " + c.type) +
                     (c.pk ? " PRIMARY KEY" : "");
        }
        why = "has a table kv of (" + Printable(found) + ") where " + kExpectedColumns + " is expected";
        return OpenResult::Bad;
    }
    return OpenResult::Ok;
}

bool Store::MoveAside(std::string& aside, std::string& why) {
    CloseDb(false);  // a damaged file is not rewritten as a plain one first
    const fs::path base = WithSuffix(file_, ".corrupt-" + UtcStamp());
    fs::path target = base;
    for (int n = 2; Exists(target); ++n) target = WithSuffix(base, "-" + std::to_string(n));

    std::error_code ec;
    fs::rename(file_, target, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // A journal left beside the new file would be played back into it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const fs::path side = WithSuffix(file_, suffix);
        if (!Exists(side)) continue;
        fs::rename(side, WithSuffix(target, suffix), ec);
        if (ec) fs::remove(side, ec);
    }
    aside = target.string();
    return true;
}

void Store::Recover(const std::string& problem) {
    std::string aside, why;
    if (!MoveAside(aside, why)) {
        FallBackToMemory(file_.string() + " " + problem + " and cannot be moved aside (" + why + ")");
        return;
    }
    if (OpenFile(why) != OpenResult::Ok) {
        CloseDb();
        FallBackToMemory(file_.string() + " " + problem + "; moved it to " + aside +
                         ", but a new store " + why);
        return;
    }
    Warn("store: " + file_.string() + " " + problem + "; moved it to " + aside + " and started an empty store");
}

void Store::FallBackToMemory(const std::string& reason) {
    if (db_) {
        // Whatever can still be read (a read-only file, say) keeps this run's progress.
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT key, value FROM kv", -1, &all, nullptr) == SQLITE_OK) {
            while (sqlite3_step(all) == SQLITE_ROW) {
                if (sqlite3_column_type(all, 1) != SQLITE_INTEGER) continue;
                const long long value = sqlite3_column_int64(all, 1);
                if (value < INT_MIN || value > INT_MAX) continue;
                const auto* key = static_cast<const char*>(sqlite3_column_blob(all, 0));
                memory_[std::string(key ? key : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)))] =
                    static_cast<int>(value);
            }
        }
        sqlite3_finalize(all);
    }
    CloseDb();
    Warn("store: " + reason + "; values are kept in memory for this run only");
}

int Store::ChooseJournal() {
#ifndef __EMSCRIPTEN__
    // A write-ahead log without syncs on commit: a commit is one append handed to the kernel
    // before the statement returns, so it outlives a killed process (the kernel still writes it
    // out), and the file stays consistent through a power cut, which may only lose the last
    // commits. No fsync ever runs inside a frame: the log is folded back into the file when the
    // store opens and closes, not every thousand pages on whichever write crosses the mark.
    sqlite3_stmt* mode = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(mode);
    const auto* text = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)) : nullptr;
    const bool wal = text && sqlite3_stricmp(text, "wal") == 0;
    sqlite3_finalize(mode);
    if (wal) {
        rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            // What a killed run left in the log goes into the file now, at start-up, and the
            // log starts again here too, so the game's first value does not sync its header.
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            RestartLog(db_);
            wal_ = true;
            sqlite3_wal_hook(db_, &Store::OnCommit, this);
            return rc;
        }
    }
    if (IsCorruption(rc)) return rc;
#endif
    // Where the log cannot live (a folder that cannot be written, a file system without shared
    // memory, the browser's): a rollback journal with full syncs, so a value is on disk when the
    // statement returns.
    wal_ = false;
    return sqlite3_exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
}

int Store::OnCommit(void* self, sqlite3*, const char*, int pages) {
    auto& store = *static_cast<Store*>(self);
    // The log starts again from its beginning after a complete fold; until then (another copy of
    // the game reading, say) a new fold waits for as many pages again.
    if (pages < store.foldAtPages_ - kFoldAfterPages) store.foldAtPages_ = kFoldAfterPages;
    if (pages >= store.foldAtPages_) {
        store.foldAtPages_ = pages + kFoldAfterPages;
        store.FoldLogInBackground();
    }
    return SQLITE_OK;
}

void Store::FoldLogInBackground() {
    if (folding_.valid()) {
        if (folding_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        folding_.get();
    }
    // Its own connection: a passive fold never blocks this one's commits. After a complete fold
    // the worker also starts the log again, which syncs the log's new header on its thread.
    folding_ = std::async(std::launch::async, [file = file_.string()] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 1000);
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);  // the lock held the shortest
            // The connection learns that the file has a log only once it has read the file.
            int logged = -1, folded = -1;
            if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &folded) == SQLITE_OK &&
                logged > 0 && folded == logged)
                RestartLog(db);  // here, not on the game's next write
        }
        sqlite3_close(db);
    });
}

void Store::CloseDb(bool foldLog) {
    if (folding_.valid()) folding_.wait();
    folding_ = {};
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = upsert_ = nullptr;
    // Back to a plain file with its journal folded in, so the store left between runs is one
    // file that any copy of the library reads, even from a folder it cannot write.
    if (db_ && wal_ && foldLog) sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    wal_ = false;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Store::ForgetCachedPages() {
    // With the log, a transaction trusts the pages it has cached as long as the log is unchanged,
    // so a file damaged behind the store's back would go unnoticed until it is next opened.
    // Dropping them makes each call read the file again (a page or two), as a rollback journal
    // does whenever the file's change counter moves.
    if (wal_) sqlite3_db_release_memory(db_);
}

Store::Lookup Store::Find(const std::string& key) {
    Lookup result{SQLITE_OK};
    ForgetCachedPages();
    sqlite3_reset(select_);
    int rc = sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        result.found = true;
        result.isInteger = sqlite3_column_type(select_, 0) == SQLITE_INTEGER;
        result.value = sqlite3_column_int64(select_, 0);
    } else if (rc != SQLITE_DONE) {
        result.rc = rc;
    }
    sqlite3_reset(select_);
    return result;
}

int Store::Put(const std::string& key, int value) {
    ForgetCachedPages();
    sqlite3_reset(upsert_);
    int rc = sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 2, value);
    if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Store::HandleFailure(int rc, const std::string& operation, int attempt) {
    const std::string detail = ErrorText(db_, rc);
    if (IsCorruption(rc) && attempt == 0) {
        Recover("became unreadable while " + operation + " (" + detail + ")");
        return;
    }
    FallBackToMemory(file_.string() + ": " + operation + " failed (" + detail + ")");
}

void Store::Warn(const std::string& message) const {
    if (warn_) {
        warn_(message);
    } else {
        Log::Error(message);
    }
}

}  // namespace engine
