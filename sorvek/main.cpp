// sorvek: the interactive text cipher.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/dialogue/frame.hpp"
#include "platform/machine.hpp"
#include "sorvek/services/services.hpp"
#include "sorvek/services/settings.hpp"
#include "sorvek/terminal_check.hpp"

namespace {

// The installation's keytext beside the program (bin/../share/sorvek), then
// the one in the source tree for a program run from its build folder.
std::vector<std::string> defaultKeytextFiles() {
    std::vector<std::string> files;
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n > 0) {
        self.resize(static_cast<std::size_t>(n));
        const std::string bin = self.substr(0, self.rfind('/'));
        files.push_back(bin + "/../" SORVEK_DATADIR "/sorvek/keytext");
    }
    files.push_back(SORVEK_SOURCE_SHARE "/sorvek/keytext");
    return files;
}

}  // namespace

int main() {
    // The setting first: a bad one stops the program before it takes the
    // terminal, so its message stays readable.
    sorvek::Bytes keytext;
    const bool check = std::getenv("SORVEK_TERMINAL_CHECK") != nullptr;
    if (!check) {
        try {
            keytext = sorvek::loadResidentKeytext(defaultKeytextFiles());
        } catch (const sorvek::SettingError& e) {
            std::cerr << "sorvek: " << e.what() << '\n';
            return 2;
        }
    }

    std::unique_ptr<pc::Machine> machine;
    try {
        machine = pc::Machine::fromEnvironment();
    } catch (const pc::StartupError& e) {
        std::cerr << "sorvek: " << e.what() << '\n';
        return 2;
    }
    try {
        sorvek::Services services(*machine);
        if (check) {
            try {
                sorvek::terminalCheck(services);
            } catch (const sorvek::RuntimeError& e) {
                // No trap is armed here: every error is untrapped.
                sorvek::reportUntrapped(services, e.number(), 1);
            }
        }
        sorvek::DialogueErrorHandler errorLines;
        sorvek::Job job(services, errorLines);
        sorvek::runSorvek(job, keytext);
    } catch (const pc::ProgramExit& exit) {
        machine->finish();
        if (!exit.message.empty()) std::cerr << exit.message << '\n';
        return exit.status;
    } catch (const std::exception& e) {
        machine->finish();
        std::cerr << "sorvek: " << e.what() << '\n';
        return 1;
    }
}
