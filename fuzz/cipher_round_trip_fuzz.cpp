// Encrypting arbitrary plaintext with any key material, then decrypting the
// ciphertext with the same: every byte comes back, up to the byte 26 that
// ends a file. The ciphertext is printable, one symbol per byte plus one
// bank code wherever the bank of the bytes changes (the run starts in bank
// 1), and the plaintext counts and check value are those of the plaintext.
#include <string>

#include "fuzz/cipher_job.hpp"

namespace {

// The bank of a byte: 32 to 122 in bank 1, 123 to 212 in 2, the rest in 3.
int bankOf(unsigned char b) {
    const int p = (b + 224) & 255;
    return p == 0 ? 1 : (p - 1) / 90 + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    const fuzzing::KeyMaterial k(in);
    const std::string file = in.rest().substr(0, k.inputLimit());
    fuzzing::writeWorkFile("plain.bin", file);
    const std::string plaintext = file.substr(0, file.find('\x1a'));

    const auto cipher = fuzzing::runLoop(k, true, "plain.bin", "cipher.txt");
    const auto back = fuzzing::runLoop(k, false, "cipher.txt", "back.bin");
    const std::string context = k.describe() + "\nplaintext \"" + fuzzing::escaped(plaintext) +
                                "\"\nciphertext \"" + fuzzing::escaped(cipher.output) +
                                "\"\nback \"" + fuzzing::escaped(back.output) + "\"";

    FUZZ_CHECK(back.output == plaintext, "decryption gives back every byte", context);
    for (const char c : cipher.output)
        FUZZ_CHECK(c >= 32 && c <= 126, "the ciphertext is printable", context);

    int bank = 1;
    double bankCodes = 0;
    long sum = 0;
    for (const char c : plaintext) {
        const int b = bankOf(static_cast<unsigned char>(c));
        bankCodes += b != bank;
        bank = b;
        sum += static_cast<unsigned char>(c);
    }
    FUZZ_CHECK(cipher.cipherCount == static_cast<double>(cipher.output.size()) &&
                   cipher.cipherCount == static_cast<double>(plaintext.size()) + bankCodes,
               "one symbol per byte and one per change of bank", context);
    FUZZ_CHECK(cipher.plainCount == static_cast<double>(plaintext.size()) &&
                   back.plainCount == cipher.plainCount,
               "both directions count the plaintext", context);
    FUZZ_CHECK(cipher.plainCheck == sum % 95 && back.plainCheck == cipher.plainCheck,
               "both directions have the plaintext's check value", context);
    FUZZ_CHECK(back.keySum == cipher.keySum, "both directions end on the same key", context);
    return 0;
}
