/*
 * Joins the program to one back end and passes keys, screen changes and time between them.
 * fromEnvironment picks the key script or the terminal; after that, reads and polls take from
 * queued_ first and from the back end second. Polls known to find nothing are counted down in
 * quietPolls_ without reaching the back end, until a read, a wait or a pending end breaks the
 * count.
 */
#include "platform/machine.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/script/script_backend.hpp"
#include "platform/terminal/terminal_backend.hpp"

namespace pc {

// Reads the flag through backend_, as the parameter has been moved from by then; this relies on
// backend_ being declared before endRequest_.
Machine::Machine(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), endRequest_(backend_->endRequestFlag()) {}

Machine::~Machine() {
    try {
        finish();
    } catch (...) {
        // A destructor must not throw; the back end has done what it could.
    }
}

namespace {

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::unique_ptr<Machine> Machine::fromEnvironment() {
    // Unset and empty count alike. With a key script given, PCIO_GRAPHICS is not looked at.
    const std::string keys = environment("PCIO_KEYS");
    if (!keys.empty()) {
        std::ifstream in(keys, std::ios::binary);
        if (!in) throw StartupError("PCIO_KEYS: cannot read the key script " + keys);
        std::ostringstream text;
        text << in.rdbuf();
        ScriptOptions options;
        options.snapshotFile = environment("PCIO_SCREEN");
        const std::string clock = environment("PCIO_CLOCK");
        if (!clock.empty()) options.clockStart = parseClockStart(clock);
        return std::make_unique<Machine>(
            std::make_unique<ScriptBackend>(parseKeyScript(text.str()), options));
    }
    const auto forced = parseGraphicsSetting(environment("PCIO_GRAPHICS"));
    return std::make_unique<Machine>(makeTerminalBackend(forced));
}

KeyEvent Machine::readKey() {
    quietPolls_ = 0;
    // Told even when a queued key answers the read at once, so the back end hears of every key
    // wait.
    backend_->waitingForKey(display_);
    if (!queued_.empty()) {
        KeyEvent k = queued_.front();
        queued_.pop_front();
        return k;
    }
    return backend_->readKey(display_);
}

std::optional<KeyEvent> Machine::pollBackend() {
    if (!queued_.empty()) {
        const KeyEvent k = queued_.front();
        queued_.pop_front();
        return k;
    }
    std::optional<KeyEvent> k = backend_->pollKey(display_);
    // Only a back end that says when an end is pending can answer quiet polls.
    if (!k && endRequest_) quietPolls_ = backend_->quietPolls();
    return k;
}

bool Machine::keyWaiting() {
    if (!queued_.empty()) return true;
    if (nextPollQuiet()) {
        // Uses up one quiet poll just as pollKey does, so mixing both calls keeps the count right.
        --quietPolls_;
        return false;
    }
    if (auto k = backend_->pollKey(display_)) {
        // Taken from the back end but kept here, so the next readKey or pollKey returns it in
        // order.
        queued_.push_back(*k);
        return true;
    }
    if (endRequest_) quietPolls_ = backend_->quietPolls();
    return false;
}

bool Machine::waitForKey(int milliseconds) {
    if (!queued_.empty()) return true;
    quietPolls_ = 0;
    return backend_->waitForKey(display_, milliseconds);
}

void Machine::clearScreen(std::uint8_t attr) {
    backend_->beforeClear(display_);
    display_.clear(attr);
    display_.setCursor(0, 0);
}

bool Machine::setMode(int mode) {
    // Refused before beforeClear, so the back end hears nothing of a mode that will not be set.
    if (!screenGeometry(mode) || !backend_->canShow(mode)) return false;
    backend_->beforeClear(display_);
    return display_.setMode(mode);
}

void Machine::waitTicks(int ticks) {
    if (ticks > 0) backend_->waitTicks(display_, ticks);
}

void Machine::finish() {
    if (finished_) return;
    // Set before the call: if the back end throws, the destructor does not run it a second time.
    finished_ = true;
    backend_->finish(display_);
}

}  // namespace pc
