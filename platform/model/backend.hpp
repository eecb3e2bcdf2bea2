// What a back end must provide to show the PC and feed it keys and time.
// Two implementations: the terminal (termios + ANSI) and the key script.
#pragma once
#include <csignal>
#include <optional>
#include <string>

#include "platform/model/clock.hpp"
#include "platform/model/display.hpp"
#include "platform/model/keys.hpp"

namespace pc {

class Backend {
public:
    virtual ~Backend() = default;

    // The program is about to block for a key: bring the screen up to date
    // (terminal) or write a snapshot (script).
    virtual void waitingForKey(const Display& display) = 0;
    // Blocks until a key arrives. The script back end ends the program
    // (ProgramExit 3) when its keys are used up.
    virtual KeyEvent readKey(const Display& display) = 0;
    // A key if one is waiting, without blocking. Called once per poll of the
    // program, so it must be cheap: no system call each time.
    virtual std::optional<KeyEvent> pollKey(const Display& display) = 0;
    // Asked after a poll that found no key: how many polls from now on will
    // find none and change nothing, until a key is read or waited for or an
    // end from outside is pending. The machine answers those itself. 0 (the
    // default): every poll comes here.
    virtual long quietPolls() const { return 0; }
    // The flag that says an end from outside is pending. A back end that
    // answers quietPolls gives it (the machine asks quietPolls of no other),
    // so that a pending end still reaches its next poll.
    virtual const volatile std::sig_atomic_t* endRequestFlag() const { return nullptr; }
    // Waits until a poll would find a key (true) or the milliseconds are
    // over (false), without using the processor meanwhile; the key stays
    // for the poll. Output is drawn as by maybePresent. The script back end
    // answers as a poll does and ends the program (ProgramExit 3) when no
    // key can come any more; its clock does not move.
    virtual bool waitForKey(const Display& display, int milliseconds) = 0;

    // The screen is about to be cleared or its mode changed.
    virtual void beforeClear(const Display& display) = 0;
    // Output has changed; draw it if the last drawing is old enough (~60 Hz).
    virtual void maybePresent(const Display& display) = 0;
    // Draw now.
    virtual void present(const Display& display) = 0;

    virtual void tone() = 0;
    virtual DateTime now() = 0;
    // Waits that many clock ticks (a virtual clock only moves here).
    virtual void waitTicks(const Display& display, int ticks) = 0;

    // The window title: `title`, or the program's name when it is empty.
    // A back end without a window keeps it (the script back end writes it
    // into its snapshots).
    virtual void setTitle(const std::string& title) { (void)title; }

    // Whether this back end can show a screen mode that the adapter has.
    virtual bool canShow(int mode) const {
        (void)mode;
        return true;
    }

    // The program ends: last drawing or snapshot, terminal restored.
    virtual void finish(const Display& display) = 0;
};

}  // namespace pc
