// The headless back end: keys from a key script, snapshots of the screen to a
// file, a virtual clock that only moves when the program waits. SIGINT,
// SIGTERM and SIGHUP are taken at the next key read, poll or clock wait: the
// program unwinds from there (ProgramExit 128 + N), its files are closed,
// and finish() raises the signal again.
#pragma once
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/backend.hpp"

namespace pc {

// One item of a key script.
struct ScriptItem {
    enum class Kind { key, poll, time } kind = Kind::key;
    KeyEvent key;                 // kind key
    long polls = 0;               // kind poll: polls that must find nothing first
    std::int64_t hundredths = 0;  // kind time: time of day in hundredths
    friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

// Parses the PCIO_KEYS format; throws StartupError naming the item and its
// byte offset for a malformed one.
std::vector<ScriptItem> parseKeyScript(const std::string& text);
// Writes items in the PCIO_KEYS format, so that parseKeyScript gives them
// back: printable keys as themselves, the others as named items, {xHH} or
// {sNN}. The format has no key with both a byte and a scan code; such a key
// is written as its byte.
std::string printKeyScript(const std::vector<ScriptItem>& items);

struct ScriptOptions {
    std::string snapshotFile;  // empty: no snapshots
    DateTime clockStart;       // default 2000-01-01 12:00:00.00
    // The system's clock in place of the virtual one, for a program that
    // shows nothing and reports real times (a command line without keys).
    bool systemClock = false;
    // Called at a poll that reaches the back end; once one has found no key,
    // the next `pollsBetween` polls are the machine's own (so a loop that
    // polls once a character calls it every so many characters).
    std::function<void()> onPoll;
    long pollsBetween = 4096;
    // Without a snapshot file, whether the snapshots are kept in memory
    // (snapshotLog). A program that shows nothing keeps none: what it
    // prints, key material among it, would stay for the whole run.
    bool keepSnapshots = true;
};

// Parses "YYYY-MM-DD HH:MM:SS.hh"; throws StartupError when malformed.
DateTime parseClockStart(const std::string& text);

class ScriptBackend : public Backend {
public:
    ScriptBackend(std::vector<ScriptItem> items, ScriptOptions options);
    ~ScriptBackend() override;
    ScriptBackend(const ScriptBackend&) = delete;
    ScriptBackend& operator=(const ScriptBackend&) = delete;
    // Convenience for tests: parse a key script given as text.
    static std::unique_ptr<ScriptBackend> fromText(const std::string& keys,
                                                   ScriptOptions options = {});

    void waitingForKey(const Display& display) override;
    KeyEvent readKey(const Display& display) override;
    std::optional<KeyEvent> pollKey(const Display& display) override;
    long quietPolls() const override;
    const volatile std::sig_atomic_t* endRequestFlag() const override;
    bool waitForKey(const Display& display, int milliseconds) override;
    void beforeClear(const Display& display) override;
    void maybePresent(const Display&) override {}
    void present(const Display&) override {}
    void tone() override { ++tones_; }
    DateTime now() override;
    void waitTicks(const Display& display, int ticks) override;
    void finish(const Display& display) override;
    void setTitle(const std::string& title) override { title_ = title; }

    // For tests.
    int tones() const { return tones_; }
    // The window title the program set; empty: its name.
    const std::string& title() const { return title_; }
    bool atEnd() const;
    int snapshots() const { return snapshotCount_; }
    // Every snapshot written so far, as text (also kept without a file,
    // unless the options keep none).
    const std::string& snapshotLog() const { return log_; }

private:
    void takeTimeItems();
    void takePollItem();
    void snapshot(const Display& display);

    std::vector<ScriptItem> items_;
    std::size_t next_ = 0;
    long pollsToSkip_ = 0;   // polls that must still find nothing
    bool released_ = false;  // a poll item has let the next key reach polls
    // A key comes next and no poll item let it through: every poll finds
    // nothing until a blocking read takes it.
    bool quietUntilRead_ = false;
    ScriptOptions options_;
    std::int64_t epochDay_ = 0;      // Julian day of the clock's date
    std::int64_t microseconds_ = 0;  // since midnight of epochDay_
    int tones_ = 0;
    std::string title_;
    int snapshotCount_ = 0;
    std::string log_;
};

// One snapshot of the screen as text: "--- screen N cursor R,C ..." (with
// "title TEXT" at its end while the program has set a window title of its
// own) and the 25 (or rows()) lines of the text grid in UTF-8, trailing
// blanks cut.
std::string snapshotText(const Display& display, int tones, const std::string& title = {});

}  // namespace pc
