// Key scripts: a script that parses prints back to a script that parses to
// the same items, and prints the same again; line ends between items change
// nothing; a malformed script is refused with the offset of the item.
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "platform/model/program_exit.hpp"
#include "platform/script/script_backend.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<pc::ScriptItem> items;
    try {
        items = pc::parseKeyScript(text);
    } catch (const pc::StartupError& e) {
        const std::string message = e.what();
        const auto at = message.rfind("offset ");
        FUZZ_CHECK(at != std::string::npos, "a refusal names the offset", message);
        const unsigned long offset = std::stoul(message.substr(at + 7));
        FUZZ_CHECK(offset < text.size() && text[offset] == '{',
                   "the offset is where the bad item begins",
                   message + "\n" + fuzzing::escaped(text));
        return 0;
    }

    const std::string printed = pc::printKeyScript(items);
    std::vector<pc::ScriptItem> again;
    try {
        again = pc::parseKeyScript(printed);
    } catch (const pc::StartupError& e) {
        fuzzing::fail("a printed script parses",
                      std::string(e.what()) + "\n" + fuzzing::escaped(printed));
    }
    FUZZ_CHECK(again == items, "parse, print, parse gives the same items",
               fuzzing::escaped(text) + "\nprinted " + fuzzing::escaped(printed));
    FUZZ_CHECK(pc::printKeyScript(again) == printed, "printing is stable",
               fuzzing::escaped(printed));
    for (const char c : printed)
        FUZZ_CHECK(c >= 32 && c <= 126, "a printed script is printable text",
                   fuzzing::escaped(printed));

    std::string oneLine;
    for (const char c : text)
        if (c != '\n' && c != '\r') oneLine += c;
    FUZZ_CHECK(pc::parseKeyScript(oneLine) == items, "line ends in a script are ignored",
               fuzzing::escaped(text));
    return 0;
}
