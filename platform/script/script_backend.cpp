/*
 * Runs a program from a scripted list of keys instead of a keyboard. The script text is parsed
 * once into items, and the key-reading calls then consume them through one shared cursor, next_;
 * time items met on the way set the virtual clock, and poll items decide when a key becomes
 * visible to polls. Clock waits move the same clock forward, carrying into the date. Screens are
 * recorded as text before a clear, at a key wait and at the end, in memory, in a file or both. Key
 * reads, polls and clock waits look for an end request before doing anything else, so a signal
 * ends the program there.
 */
#include "platform/script/script_backend.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>

#include "platform/end_requests/end_requests.hpp"
#include "platform/model/cp437.hpp"
#include "platform/model/program_exit.hpp"
#include "platform/raster/raster.hpp"

namespace pc {

namespace {

constexpr std::int64_t microsecondsPerDay = 86'400'000'000LL;

// The table serves both directions: parseItem looks a name up, case-sensitively, and
// printKeyScript searches the values for the first equal key. A key added here is therefore
// printed by its name from then on.
const std::map<std::string, KeyEvent>& namedKeys() {
    // clang-format off
    static const std::map<std::string, KeyEvent> keys = {
        {"Enter", asciiKey(13)},        {"Esc", asciiKey(27)},
        {"Backspace", asciiKey(8)},     {"Tab", asciiKey(9)},
        {"Home", extendedKey(scan::Home)}, {"Up", extendedKey(scan::Up)},
        {"PgUp", extendedKey(scan::PgUp)}, {"Left", extendedKey(scan::Left)},
        {"Right", extendedKey(scan::Right)}, {"End", extendedKey(scan::End)},
        {"Down", extendedKey(scan::Down)}, {"PgDn", extendedKey(scan::PgDn)},
        {"Ins", extendedKey(scan::Ins)},   {"Del", extendedKey(scan::Del)},
        {"F1", extendedKey(scan::F1)},     {"F2", extendedKey(scan::F2)},
        {"F3", extendedKey(scan::F3)},     {"F4", extendedKey(scan::F4)},
        {"F5", extendedKey(scan::F5)},     {"F6", extendedKey(scan::F6)},
        {"F7", extendedKey(scan::F7)},     {"F8", extendedKey(scan::F8)},
        {"F9", extendedKey(scan::F9)},     {"F10", extendedKey(scan::F10)},
        {"CtrlLeft", extendedKey(scan::CtrlLeft)}, {"CtrlRight", extendedKey(scan::CtrlRight)},
    };
    // clang-format on
    return keys;
}

// Tests the half-open range [from, to) and rejects an empty one. Callers rely on that before
// std::stoi or std::stol, which would throw on text without digits.
bool allDigits(const std::string& s, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "HH:MM:SS.hh" as hundredths since midnight, or -1.
std::int64_t parseTimeOfDay(const std::string& t) {
    // The exact length comes first, which makes the fixed indexes below valid.
    if (t.size() != 11 || t[2] != ':' || t[5] != ':' || t[8] != '.') return -1;
    if (!allDigits(t, 0, 2) || !allDigits(t, 3, 5) || !allDigits(t, 6, 8) || !allDigits(t, 9, 11))
        return -1;
    const int h = std::stoi(t.substr(0, 2)), m = std::stoi(t.substr(3, 2)),
              s = std::stoi(t.substr(6, 2)), c = std::stoi(t.substr(9, 2));
    // The hundredths need no check, since two digits cannot exceed 99.
    if (h > 23 || m > 59 || s > 59) return -1;
    // The LL constant keeps the sum in 64 bits. "10:00:59.49" gives ((600 + 0) * 60 + 59) * 100 +
    // 49 = 3605949.
    return ((h * 60LL + m) * 60 + s) * 100 + c;
}

// Tries each form in turn on the text between the braces. An empty result means no form matched or
// a value was out of range; parseKeyScript turns it into an error, as only it knows the offset.
std::optional<ScriptItem> parseItem(const std::string& body) {
    ScriptItem item;
    if (auto it = namedKeys().find(body); it != namedKeys().end()) {
        item.key = it->second;
        return item;
    }
    if (body.size() == 3 && body[0] == 'x') {
        auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Either case of hex digit is accepted: "x7B" gives 7 * 16 + 11 = 123, the code of '{',
        // which cannot be written as itself.
        const int hi = hex(body[1]), lo = hex(body[2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        item.key = asciiKey(static_cast<std::uint8_t>(hi * 16 + lo));
        return item;
    }
    // The length limit allows one to three digits, so std::stoi cannot overflow.
    if (body.size() >= 2 && body.size() <= 4 && body[0] == 's' && allDigits(body, 1, body.size())) {
        const int n = std::stoi(body.substr(1));
        // Without this check the cast to a byte would wrap, turning 256 into 0.
        if (n > 255) return std::nullopt;
        item.key = extendedKey(static_cast<std::uint8_t>(n));
        return item;
    }
    // At most nine digits can follow the five characters of "poll ", so the largest count,
    // 999999999, fits even a 32-bit long.
    if (body.rfind("poll ", 0) == 0 && body.size() <= 14 && allDigits(body, 5, body.size())) {
        item.kind = ScriptItem::Kind::poll;
        item.polls = std::stol(body.substr(5));
        return item;
    }
    if (body.rfind("time ", 0) == 0) {
        const std::int64_t t = parseTimeOfDay(body.substr(5));
        if (t < 0) return std::nullopt;
        item.kind = ScriptItem::Kind::time;
        item.hundredths = t;
        return item;
    }
    return std::nullopt;
}

// An item's text for a message on the terminal: bytes that are not
// printable as {xHH}, a long one cut.
std::string shownBody(const std::string& body) {
    static constexpr char hex[] = "0123456789ABCDEF";
    constexpr std::size_t longest = 40;
    std::string shown;
    for (std::size_t i = 0; i < body.size() && i < longest; ++i) {
        // Through unsigned char a byte above 127 stays positive, so b >> 4 below is a valid index
        // into hex.
        const auto b = static_cast<unsigned char>(body[i]);
        if (b >= 32 && b <= 126) {
            shown += static_cast<char>(b);
        } else {
            shown += "{x";
            shown += hex[b >> 4];
            shown += hex[b & 15];
            shown += '}';
        }
    }
    // The cut counts bytes of the item, not of the message, where one byte may take five
    // characters.
    if (body.size() > longest) shown += "...";
    return shown;
}

// Gregorian date of a Julian day number.
void civilFromJulian(std::int64_t jd, int& year, int& month, int& day) {
    // Integer arithmetic on a calendar whose years start in March, which puts the leap day last:
    // 146097 days make 400 years, 1461 make 4 years and 153 make 5 months. For jd 2451545, a =
    // 2483589, b = 67, c = 36465, d = 99, e = 306 and m = 10, giving day 1, month 1, year 2000.
    std::int64_t a = jd + 32044;
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    std::int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

void appendFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

}  // namespace

std::vector<ScriptItem> parseKeyScript(const std::string& text) {
    std::vector<ScriptItem> items;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Line breaks only lay out the script. A key with code 13 or 10 has to be written as an
        // item, such as {Enter} or {x0A}.
        if (c == '\n' || c == '\r') continue;
        if (c != '{') {
            items.push_back(
                ScriptItem{ScriptItem::Kind::key, asciiKey(static_cast<std::uint8_t>(c)), 0, 0});
            continue;
        }
        const std::size_t close = text.find('}', i + 1);
        // An item must close on its own line and before another '{'. This way a forgotten brace is
        // reported where it was opened, instead of swallowing the text up to some later '}'.
        const std::size_t newline = text.find_first_of("\r\n{", i + 1);
        if (close == std::string::npos || (newline != std::string::npos && newline < close))
            throw StartupError("key script: item at offset " + std::to_string(i) +
                               " has no closing brace");
        const std::string body = text.substr(i + 1, close - i - 1);
        auto item = parseItem(body);
        if (!item)
            throw StartupError("key script: unknown item {" + shownBody(body) + "} at offset " +
                               std::to_string(i));
        items.push_back(*item);
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    return items;
}

std::string printKeyScript(const std::vector<ScriptItem>& items) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    // Expects 0 to 99; a larger value would give a character that is no digit.
    auto twoDigits = [&](std::int64_t n) {
        text += static_cast<char>('0' + n / 10);
        text += static_cast<char>('0' + n % 10);
    };
    for (const ScriptItem& item : items) {
        switch (item.kind) {
        // Here continue goes on to the next item of the outer loop, while the break of the key
        // case leads to the code after the switch.
        case ScriptItem::Kind::poll: text += "{poll " + std::to_string(item.polls) + "}"; continue;
        case ScriptItem::Kind::time: {
            const std::int64_t t = item.hundredths;
            text += "{time ";
            // Undoes parseTimeOfDay: 3605949 gives 10 hours, 600 % 60 = 0 minutes, 36059 % 60 = 59
            // seconds and 49 hundredths.
            twoDigits(t / 360000);
            text += ':';
            twoDigits(t / 6000 % 60);
            text += ':';
            twoDigits(t / 100 % 60);
            text += '.';
            twoDigits(t % 100);
            text += '}';
            continue;
        }
        case ScriptItem::Kind::key: break;
        }
        const KeyEvent key = item.key;
        // Names are tried before the other forms, so byte 13 prints as {Enter} and not as {x0D}.
        const auto named = std::find_if(namedKeys().begin(), namedKeys().end(),
                                        [&](const auto& entry) { return entry.second == key; });
        if (named != namedKeys().end()) {
            text += "{" + named->first + "}";
        } else if (key.ascii == 0 && key.scan != 0) {
            text += "{s" + std::to_string(key.scan) + "}";
        } else if (key.ascii >= 32 && key.ascii <= 126 && key.ascii != '{') {
            // '{' is left out above because it would open an item when parsed again; it becomes
            // {x7B}. A lone '}' reads back as itself.
            text += static_cast<char>(key.ascii);
        } else {
            text += "{x";
            text += hex[key.ascii >> 4];
            text += hex[key.ascii & 15];
            text += '}';
        }
    }
    return text;
}

DateTime parseClockStart(const std::string& text) {
    auto bad = [&] {
        return StartupError("PCIO_CLOCK must look like 2000-01-01 12:00:00.00, not \"" + text +
                            "\"");
    };
    // Ten characters of date, a space and eleven of time make 22. The check also guards the fixed
    // positions used below.
    if (text.size() != 22 || text[4] != '-' || text[7] != '-' || text[10] != ' ') throw bad();
    if (!allDigits(text, 0, 4) || !allDigits(text, 5, 7) || !allDigits(text, 8, 10)) throw bad();
    const std::int64_t t = parseTimeOfDay(text.substr(11));
    if (t < 0) throw bad();
    DateTime d;
    d.year = std::stoi(text.substr(0, 4));
    d.month = std::stoi(text.substr(5, 2));
    d.day = std::stoi(text.substr(8, 2));
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) throw bad();
    d.hour = static_cast<int>(t / 360000);
    d.minute = static_cast<int>(t / 6000 % 60);
    d.second = static_cast<int>(t / 100 % 60);
    d.hundredths = static_cast<int>(t % 100);
    return d;
}

ScriptBackend::ScriptBackend(std::vector<ScriptItem> items, ScriptOptions options)
    : items_(std::move(items)), options_(std::move(options)) {
    // Read from the member, because the parameter has already been moved from.
    const DateTime& s = options_.clockStart;
    epochDay_ = julianDay(s.year, s.month, s.day);
    // Hundredths since midnight times 10000 are microseconds: 12:00:00.00 gives 43,200,000,000.
    microseconds_ = (((s.hour * 60LL + s.minute) * 60 + s.second) * 100 + s.hundredths) * 10000;
    if (!options_.snapshotFile.empty()) {
        // Snapshots are appended one by one, so the file is emptied once here; otherwise the
        // screens of an earlier run would stay in front.
        std::ofstream truncate(options_.snapshotFile, std::ios::binary | std::ios::trunc);
    }
    // Ends from outside are taken as on the terminal.
    installEndRequests();
}

ScriptBackend::~ScriptBackend() { uninstallEndRequests(); }

std::unique_ptr<ScriptBackend> ScriptBackend::fromText(const std::string& keys,
                                                       ScriptOptions options) {
    return std::make_unique<ScriptBackend>(parseKeyScript(keys), std::move(options));
}

// Sets the time of day and leaves the date alone, so an earlier time moves the clock back within
// the same day. Of several time items in a row the last one counts.
void ScriptBackend::takeTimeItems() {
    while (next_ < items_.size() && items_[next_].kind == ScriptItem::Kind::time) {
        microseconds_ = items_[next_].hundredths * 10000;
        ++next_;
    }
}

// Only keys matter: poll or time items left at the tail still count as the end. The scan stops at
// the first key found.
bool ScriptBackend::atEnd() const {
    for (std::size_t i = next_; i < items_.size(); ++i)
        if (items_[i].kind == ScriptItem::Kind::key) return false;
    return true;
}

void ScriptBackend::waitingForKey(const Display& display) {
    // At the end the exit snapshot follows at once; one is enough.
    if (!atEnd()) snapshot(display);
}

KeyEvent ScriptBackend::readKey(const Display&) {
    // Comes before any item is taken, so an end request does not use up a key.
    takeEndRequest();
    for (;;) {
        takeTimeItems();
        if (next_ >= items_.size()) throw ProgramExit{3, "key script ended"};
        const ScriptItem& item = items_[next_++];
        quietUntilRead_ = false;
        if (item.kind == ScriptItem::Kind::key) {
            // The key is gone, and with it the release a poll item gave it. In "{poll 5}ab" a
            // blocking read takes 'a', and polls then do not find 'b'.
            pollsToSkip_ = 0;
            released_ = false;
            return item.key;
        }
        // A blocking read does not wait for a poll item's count.
    }
}

// A poll item before the next key lets that key reach polls.
void ScriptBackend::takePollItem() {
    // Shared by pollKey and waitForKey. Time items are taken on both sides of the poll item, so
    // one standing between it and its key does not hide the key.
    takeTimeItems();
    if (next_ < items_.size() && items_[next_].kind == ScriptItem::Kind::poll) {
        pollsToSkip_ = items_[next_].polls;
        released_ = true;
        ++next_;
        takeTimeItems();
    }
}

std::optional<KeyEvent> ScriptBackend::pollKey(const Display&) {
    takeEndRequest();
    if (options_.onPoll) options_.onPoll();
    takePollItem();
    // At the script's end a poll finds nothing, and the program goes on: a
    // loop that polls while it works (a run over a file) must finish its
    // work. A loop that only waits for a key uses waitForKey, which ends.
    // Then, as before a key no poll item let through, nothing changes until
    // a blocking read: the machine answers those polls itself.
    if (atEnd() || !released_) {
        quietUntilRead_ = true;
        return std::nullopt;
    }
    // With "{poll 2}b" two calls end here and the third returns 'b'.
    if (pollsToSkip_ > 0) {
        --pollsToSkip_;
        return std::nullopt;
    }
    // A second poll item may still stand before the key. The index is valid, since atEnd() was
    // false above.
    if (items_[next_].kind != ScriptItem::Kind::key) return std::nullopt;
    // A release covers one key; the next needs a poll item of its own.
    released_ = false;
    return items_[next_++].key;
}

long ScriptBackend::quietPolls() const {
    if (!quietUntilRead_) return 0;
    // With a hook the run is bounded, so that onPoll still gets called now and then; without one
    // there is nothing to come back for.
    return options_.onPoll ? options_.pollsBetween : std::numeric_limits<long>::max();
}

const volatile std::sig_atomic_t* ScriptBackend::endRequestFlag() const {
    return &pendingEndRequest();
}

// A poll that leaves the key, and counts as one. Waiting for a key that no
// poll can ever get would never end.
bool ScriptBackend::waitForKey(const Display&, int) {
    takeEndRequest();
    takePollItem();
    if (atEnd()) throw ProgramExit{3, "key script ended"};
    if (!released_) return false;
    if (pollsToSkip_ > 0) {
        // The same counter as in pollKey, so both kinds of call use up one poll item's count
        // together.
        --pollsToSkip_;
        return false;
    }
    // Neither next_ nor released_ changes, so a repeated call gives the same answer until pollKey
    // or readKey takes the key.
    return items_[next_].kind == ScriptItem::Kind::key;
}

// Taken beforehand because the clear would lose the screen's contents.
void ScriptBackend::beforeClear(const Display& display) { snapshot(display); }

DateTime ScriptBackend::now() {
    if (options_.systemClock) return systemNow();
    DateTime d;
    civilFromJulian(epochDay_, d.year, d.month, d.day);
    // The clock is kept in microseconds and cut to hundredths only here, so the fractions of short
    // waits still add up.
    const std::int64_t h = microseconds_ / 10000;
    d.hour = static_cast<int>(h / 360000);
    d.minute = static_cast<int>(h / 6000 % 60);
    d.second = static_cast<int>(h / 100 % 60);
    d.hundredths = static_cast<int>(h % 100);
    return d;
}

void ScriptBackend::waitTicks(const Display&, int ticks) {
    takeEndRequest();
    microseconds_ += std::llround(ticks * 1e6 / ticksPerSecond);
    // A loop, since one long wait may pass several midnights; each adds a day to the date.
    while (microseconds_ >= microsecondsPerDay) {
        microseconds_ -= microsecondsPerDay;
        ++epochDay_;
    }
}

void ScriptBackend::finish(const Display& display) {
    // Must come before endIfRequested, which may not return.
    snapshot(display);
    // The request that ended the program: it dies of the signal now.
    endIfRequested();
}

void ScriptBackend::snapshot(const Display& display) {
    // Counted even when nothing is stored. The number also names the image files, so text screens
    // in between leave gaps in their numbering.
    ++snapshotCount_;
    if (options_.snapshotFile.empty() && !options_.keepSnapshots) return;
    const std::string text = snapshotText(display, tones_, title_);
    if (options_.keepSnapshots) log_ += text;
    if (options_.snapshotFile.empty()) return;
    appendFile(options_.snapshotFile, text);
    // The text grid cannot show pixels, so a graphics screen also gets an image file of its own.
    if (display.graphics()) {
        std::ofstream out(options_.snapshotFile + "." + std::to_string(snapshotCount_) + ".ppm",
                          std::ios::binary | std::ios::trunc);
        out << pixelImage(display);
    }
}

std::string snapshotText(const Display& display, int tones, const std::string& title) {
    std::string out =
        "--- screen " + std::to_string(display.mode()) + " cursor " +
        std::to_string(display.cursorRow() + 1) + "," + std::to_string(display.cursorColumn() + 1) +
        " shape " + std::to_string(display.cursorStart()) + "-" +
        std::to_string(display.cursorEnd()) + (display.cursorVisible() ? "" : " hidden") +
        " beeps " + std::to_string(tones) + (title.empty() ? "" : " title " + title) + "\n";
    for (int r = 0; r < display.rows(); ++r) {
        // Finds the end of the row from the right, taking code 0 as blank like a space. An empty
        // row still yields its line break, so 25 rows and the header make 26 lines.
        int last = display.columns();
        while (last > 0) {
            const std::uint8_t ch = display.cell(r, last - 1).ch;
            if (ch != ' ' && ch != 0) break;
            --last;
        }
        for (int c = 0; c < last; ++c) out += cp437Utf8(display.cell(r, c).ch);
        out += '\n';
    }
    return out;
}

}  // namespace pc
