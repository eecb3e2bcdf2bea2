// sorvek: the interactive text cipher.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvek/command/command_line.hpp"
#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/dialogue/frame.hpp"
#include "platform/machine.hpp"
#include "platform/model/shown_text.hpp"
#include "platform/safe_output/safe_output.hpp"
#include "sorvek/services/services.hpp"
#include "sorvek/services/settings.hpp"
#include "sorvek/terminal_check.hpp"

namespace {

// The installation's keytext: share/sorvek beside the program's bin (the
// build puts a copy beside the program it builds, for a run from there).
std::vector<std::string> defaultKeytextFiles() {
    const std::string datadir = SORVEK_DATADIR;
    if (!datadir.empty() && datadir.front() == '/') return {datadir + "/sorvek/keytext"};
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return {};
    self.resize(static_cast<std::size_t>(n));
    const std::string bin = self.substr(0, self.rfind('/'));
    return {bin + "/../" + datadir + "/sorvek/keytext"};
}

const char* const usage = sorvek::commandUsage;

constexpr const char* help =
    "\n"
    "Without arguments, an interactive text cipher on an 80 x 25 terminal:\n"
    "each job asks its questions on the screen, then encrypts a plaintext (a\n"
    "file, or text typed at the keyboard) into a ciphertext file, or decrypts\n"
    "a ciphertext file into a file or onto the screen.\n"
    "\n"
    "At the (letter) prompts ENTER alone takes the default and ESC abandons\n"
    "the job; ENTER at \"(R)erun?\" ends the program.\n"
    "\n"
    "  -h, --help      this text\n"
    "  -V, --version   the version\n"
    "\n"
    "Decrypting needs the same answers and the same resident keytext as the\n"
    "encrypting. The keytext is read from $SORVEK_KEYTEXT_FILE, else\n"
    "${XDG_CONFIG_HOME:-~/.config}/sorvek/keytext, else the installed default.\n"
    "SORVEK_TERMINAL_CHECK=1 shows a check of the terminal instead.\n";

bool writeHelp() {
    std::cout << usage << help << sorvek::commandHelp << "\nSee sorvek(1).\n";
    return static_cast<bool>(std::cout.flush());
}

bool writeVersion() {
    std::cout << "sorvek " SORVEK_VERSION "\n";
    return static_cast<bool>(std::cout.flush());
}

// What --help or --version wrote: status 0, or 1 when standard output
// failed (a full disk or a closed pipe must not pass for success).
int written(bool ok) {
    if (ok) return 0;
    std::cerr << "sorvek: cannot write to standard output\n";
    return 1;
}

// --help and --version need no terminal: status 0 after either (1 when
// standard output fails), 2 after an argument the program does not know,
// nothing when there are no arguments or a command line job.
std::optional<int> commandLine(int argc, char** argv) {
    if (argc <= 1) return std::nullopt;
    const std::string first = argv[1];
    if (sorvek::isCommandLineJob({first})) return std::nullopt;
    const sorvek::CommandOption* own = sorvek::findOption(sorvek::programOptions(), first);
    const bool isHelp = own && std::string(own->name) == "--help";
    const bool isVersion = own && std::string(own->name) == "--version";
    if (argc == 2 && (isHelp || isVersion)) return written(isHelp ? writeHelp() : writeVersion());
    const std::string unknown = isHelp || isVersion ? argv[2] : first;
    std::cerr << "sorvek: unknown argument '" << pc::shown(unknown) << "'\n" << usage;
    return 2;
}

// A job of the command line: no screen, the terminal never taken.
int commandLineJob(const std::vector<std::string>& arguments) {
    const sorvek::CommandLine command = sorvek::parseCommandLine(arguments);
    if (command.help) return written(writeHelp());
    if (command.version) return written(writeVersion());
    if (!command.problem.empty()) {
        std::cerr << pc::shown("sorvek: " + command.problem) << '\n' << usage;
        return 2;
    }
    sorvek::Bytes keytext;
    std::string keytextFile;
    try {
        keytext = sorvek::loadResidentKeytext(defaultKeytextFiles(), &keytextFile);
    } catch (const sorvek::SettingError& e) {
        std::cerr << "sorvek: " << e.what() << '\n';
        return 3;
    }
    try {
        return sorvek::runCommandLine(command, keytext, keytextFile, std::cout, std::cerr);
    } catch (const pc::ProgramExit& exit) {
        // An end from outside: the machine has gone and raised the signal;
        // what is left is its status.
        if (!exit.message.empty()) std::cerr << exit.message << '\n';
        return exit.status;
    } catch (const std::exception& e) {
        std::cerr << "sorvek: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: no file may take a closed standard stream's
    // place and get what is written to it.
    if (!pc::openClosedStandardStreams()) return 2;
    // No core dump, and no other process of the user reading this one's
    // memory: it holds passwords and keys.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    if (const std::optional<int> status = commandLine(argc, argv)) return *status;
    if (argc > 1) return commandLineJob(std::vector<std::string>(argv + 1, argv + argc));

    // The setting first: a bad one stops the program before it takes the
    // terminal, so its message stays readable.
    sorvek::Bytes keytext;
    std::string keytextFile;
    const bool check = std::getenv("SORVEK_TERMINAL_CHECK") != nullptr;
    if (!check) {
        try {
            keytext = sorvek::loadResidentKeytext(defaultKeytextFiles(), &keytextFile);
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
            sorvek::endProgram(services, 0);
        }
        sorvek::DialogueErrorHandler errorLines;
        sorvek::Job job(services, errorLines);
        sorvek::runSorvek(job, keytext, keytextFile);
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
