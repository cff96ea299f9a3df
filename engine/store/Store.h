#pragma once
// Integer values that outlive the process: one SQLite file per data folder. Bad files never stop
// the game: they are moved aside and replaced by an empty store, and a folder that cannot be
// written leaves the store working in memory for the rest of the run.

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// Persistent key-value store of 32-bit integers in `<dataDir>/store.sqlite` (main thread only;
/// a worker of its own now and then folds the write-ahead log back into the file).
class Store {
public:
    /// Receives one line of text per problem (file moved aside, fallback to memory, bad value).
    using WarningSink = std::function<void(const std::string& message)>;
    /// Told of every SetInt once the value is stored.
    using WriteObserver = std::function<void(const std::string& key, int value)>;

    /// Store kept only in memory: nothing outlives the object, and no warning is given.
    Store();
    /// Store in `<dataDir>/store.sqlite`, creating the folder when missing; warnings go to
    /// `warn`, or to the engine log at error level when `warn` is empty.
    explicit Store(const std::filesystem::path& dataDir, WarningSink warn = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    /// Makes a store in `dataDir` the process-wide one, replacing (and closing) any earlier one.
    static Store& Open(const std::filesystem::path& dataDir, WarningSink warn = {});
    /// The process-wide store; a memory-only store until Open is called.
    static Store& Instance();
    /// Closes the process-wide store; Instance() then hands out a fresh memory-only one.
    static void Close();

    /// Stored value of `key`, or `defaultValue` when the key is absent or its value unusable.
    int GetInt(const std::string& key, int defaultValue = 0);
    /// Stores `value` under `key`; when the call returns the value outlives a killed process (if
    /// persistent). It does not wait for the disk: a power cut may lose the latest writes.
    void SetInt(const std::string& key, int value);
    /// Whether `key` has a stored value.
    bool HasKey(const std::string& key);

    /// Replaces the warning sink (empty: the engine log).
    void SetWarningSink(WarningSink warn);
    /// Replaces the write observer (empty: none).
    void SetWriteObserver(WriteObserver observer);

    /// True while writes reach the file; false for a memory-only store or after a fallback.
    bool IsPersistent() const { return db_ != nullptr; }
    /// The store file (empty for a store made without a data folder).
    const std::filesystem::path& FilePath() const { return file_; }

private:
    enum class OpenResult { Ok, Bad, Unavailable };
    struct Lookup {
        int rc;
        bool found = false;
        long long value = 0;
        bool isInteger = false;
    };

    void OpenOrRecover();
    OpenResult OpenFile(std::string& why);
    OpenResult CheckSchema(std::string& why);
    bool MoveAside(std::string& aside, std::string& why);
    void Recover(const std::string& problem);
    void FallBackToMemory(const std::string& reason);
    int ChooseJournal();
    static int OnCommit(void* self, sqlite3* db, const char* name, int pages);
    void FoldLogInBackground();
    void CloseDb(bool foldLog = true);
    void ForgetCachedPages();
    Lookup Find(const std::string& key);
    int Put(const std::string& key, int value);
    void HandleFailure(int rc, const std::string& operation, int attempt);
    void Warn(const std::string& message) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    bool wal_ = false;  // commits go to a write-ahead log that is never synced inside a frame
    int foldAtPages_ = 1000;     // log size (pages) at which the next fold starts
    std::future<void> folding_;  // the worker folding the log into the file, while it runs
    std::map<std::string, int> memory_;
    WarningSink warn_;
    WriteObserver observer_;
};

}  // namespace engine
