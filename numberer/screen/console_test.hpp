// Test rigs on the script back end: a machine answering from a key script,
// numberer's console on it, and their screen for the matchers of
// testkit/screen_matchers.hpp, which print it whole when a check fails.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "numberer/screen/console.hpp"
#include "numberer/screen/progress_screen.hpp"
#include "platform/script/script_backend.hpp"
#include "testkit/screen_matchers.hpp"

namespace numberer::testing {

using testkit::CellsAre;
using testkit::CursorAt;
using testkit::IsScreenFile;
using testkit::RowIs;
using testkit::Screen;
using testkit::Shows;

// A machine whose keys come from a key script.
class ScriptMachine {
public:
    explicit ScriptMachine(const std::string& keys, pc::ScriptOptions options = {})
        : ScriptMachine(pc::ScriptBackend::fromText(keys, std::move(options))) {}

    // The text screen with cursor, mode and beeps, as a snapshot shows it.
    Screen screen() const { return Screen::of(machine.display(), script->tones()); }
    // The attribute of a cell, row and column from 1.
    std::uint8_t Attribute(int row, int column) const {
        return machine.display().cell(row - 1, column - 1).attr;
    }

    pc::ScriptBackend* script;
    pc::Machine machine;

private:
    explicit ScriptMachine(std::unique_ptr<pc::ScriptBackend> backend)
        : script(backend.get()), machine(std::move(backend)) {}
};

// The machine with numberer's console on it.
struct ConsoleRig : ScriptMachine {
    explicit ConsoleRig(const std::string& keys, pc::ScriptOptions options = {})
        : ScriptMachine(keys, std::move(options)), console(machine) {}

    Console console;
};

// The cells of a field of the progress screen are the text (as wide as the
// field).
inline ::testing::Matcher<const Screen&> FieldIs(ScreenField field, std::string text) {
    return CellsAre(field.row, field.column, field.width, std::move(text));
}

}  // namespace numberer::testing
