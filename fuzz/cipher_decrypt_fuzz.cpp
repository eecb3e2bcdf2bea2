// Decrypting arbitrary bytes with any key material while keys reach the
// loop's polls and switch the live displays (the pixel plots included).
// Without keys and with the blank display: every printable byte of the
// input up to its end (or a byte 26) is one symbol, every symbol that is no
// bank code one byte of output, and the counts and the check value agree
// with the output. With the keys and displays: the output is the same, or
// the start of it when ESC ended the run; the display never changes the key
// stream.
#include <string>

#include "fuzz/cipher_job.hpp"
#include "sorvek/engine/display_table.hpp"

namespace {

// Keys for the polls: the display letters, blank, ESC, and any other byte,
// each after a number of empty polls.
std::string displayKeys(fuzzing::Input& in) {
    static const std::string letters = std::string(sorvek::runDisplayKeys) + " xq";
    std::string keys;
    for (unsigned n = in.below(8); n > 0; --n) {
        keys += "{poll " + std::to_string(in.below(200)) + "}";
        const unsigned r = in.below(static_cast<unsigned>(letters.size()) + 2);
        char hex[8];
        const unsigned byte = r < letters.size()    ? static_cast<unsigned char>(letters[r])
                              : r == letters.size() ? 27
                                                    : in.byte();
        std::snprintf(hex, sizeof hex, "{x%02X}", byte);
        keys += hex;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    const fuzzing::KeyMaterial k(in);
    const int displayMode = static_cast<int>(in.below(sorvek::display::count));
    static constexpr int screens[] = {1, 2, 7, 8, 9, 10, 11, 12};
    const int screenMode = screens[in.below(std::size(screens))];
    const std::string keys = displayKeys(in);
    const std::string ciphertext = in.rest().substr(0, k.inputLimit());
    fuzzing::writeWorkFile("cipher.txt", ciphertext);

    const auto plain = fuzzing::runLoop(k, false, "cipher.txt", "plain.bin");
    const std::string context = k.describe() + "\nciphertext \"" + fuzzing::escaped(ciphertext) +
                                "\"\nplaintext \"" + fuzzing::escaped(plain.output) + "\"";
    FUZZ_CHECK(!plain.endedByProgram, "a run without keys needs none", context);

    // A byte 26 ends the file; only the printable bytes before it are symbols.
    double symbols = 0;
    for (const char c : ciphertext.substr(0, ciphertext.find('\x1a')))
        symbols += c >= 32 && c <= 126;
    FUZZ_CHECK(plain.cipherCount == symbols, "every printable byte is one symbol", context);
    FUZZ_CHECK(plain.plainCount == static_cast<double>(plain.output.size()),
               "every plaintext character is counted", context);
    FUZZ_CHECK(plain.output.size() <= symbols, "at most one byte per symbol", context);
    long sum = 0;
    for (const char c : plain.output) sum += static_cast<unsigned char>(c);
    FUZZ_CHECK(plain.plainCheck == sum % 95, "the check value is the sum of the bytes mod 95",
               context);
    FUZZ_CHECK(plain.keySum >= 0 && plain.keySum <= (symbols > 0 ? 8191 : 16383),
               "the key stays in its range", context);

    const auto shown =
        fuzzing::runLoop(k, false, "cipher.txt", "shown.bin", displayMode, screenMode, keys);
    const std::string withKeys = context + "\ndisplay " + std::to_string(displayMode) +
                                 " on screen " + std::to_string(screenMode) + ", keys " + keys +
                                 "\nshown \"" + fuzzing::escaped(shown.output) + "\"";
    FUZZ_CHECK(plain.output.compare(0, shown.output.size(), shown.output) == 0,
               "the displays do not change the plaintext", withKeys);
    if (keys.find("{x1B}") == std::string::npos && !shown.endedByProgram) {
        FUZZ_CHECK(shown.output == plain.output && shown.plainCheck == plain.plainCheck &&
                       shown.keySum == plain.keySum && shown.cipherCount == plain.cipherCount,
                   "without ESC the run goes to the end of the input", withKeys);
    }
    return 0;
}
