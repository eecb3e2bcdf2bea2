// Byte-string primitives. Positions are 1-based; bytes compare unsigned.
#include "sorvek/services/strings.hpp"

#include <algorithm>
#include <cstring>
#include <string.h>

namespace sorvek {

namespace {

// Checks a length before it becomes unsigned; a negative one would otherwise turn into a huge
// size.
std::size_t count(Int16 n) {
    if (n.value() < 0) raiseError(err::illegalFunctionCall);
    return static_cast<std::size_t>(n.value());
}

}  // namespace

Int16 charCode(const Bytes& s) {
    if (s.empty()) raiseError(err::illegalFunctionCall);
    // Through unsigned char, so that byte 0xC8 gives 200 and not -56 where char is signed.
    return Int16(static_cast<std::int16_t>(static_cast<unsigned char>(s[0])));
}

Bytes charFromCode(Int16 n) {
    if (n.value() < 0 || n.value() > 255) raiseError(err::illegalFunctionCall);
    return Bytes(1, static_cast<char>(static_cast<unsigned char>(n.value())));
}

Int16 textLength(const Bytes& s) { return Int16::checked(static_cast<long long>(s.size())); }

Bytes leftPart(const Bytes& s, Int16 n) { return s.substr(0, count(n)); }

Bytes rightPart(const Bytes& s, Int16 n) {
    std::size_t k = count(n);
    // The test also keeps the subtraction from wrapping below zero: 9 from "ABC" gives the whole
    // string.
    return k >= s.size() ? s : s.substr(s.size() - k);
}

Bytes midPart(const Bytes& s, Int16 start, Int16 length) {
    if (start.value() < 1) raiseError(err::illegalFunctionCall);
    std::size_t k = count(length);
    auto from = static_cast<std::size_t>(start.value() - 1);
    // Start 4 in "ABC" is offset 3, just past the end, and gives an empty string, not an error.
    if (from >= s.size()) return Bytes();
    return s.substr(from, k);
}

Int16 findText(Int16 start, const Bytes& s, const Bytes& t) {
    if (start.value() < 1) raiseError(err::illegalFunctionCall);
    auto from = static_cast<std::size_t>(start.value() - 1);
    // Comes before the test for an empty t, so "" sought from 4 in "ABC" gives 0 and not 4.
    if (s.empty() || from >= s.size()) return Int16(0);
    if (t.empty()) return start;
    // The offset found counts from the beginning of s, not from start: "BC" in "ABCABC" from 3 is
    // found at offset 4, position 5.
    std::size_t at = s.find(t, from);
    if (at == Bytes::npos) return Int16(0);
    return Int16(static_cast<std::int16_t>(at + 1));
}

Bytes joinText(const Bytes& a, const Bytes& b) {
    if (a.size() + b.size() > static_cast<std::size_t>(maxStringLength)) {
        raiseError(err::stringTooLong);
    }
    Bytes r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b);
    return r;
}

void appendText(Bytes& a, const Bytes& b) {
    // Tested before anything is appended, so a is unchanged when the error is raised.
    if (a.size() + b.size() > static_cast<std::size_t>(maxStringLength)) {
        raiseError(err::stringTooLong);
    }
    a.append(b);
}

int compareText(const Bytes& a, const Bytes& b) {
    std::size_t common = std::min(a.size(), b.size());
    int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);  // unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
    // Equal over the common length: the shorter string sorts first, "AB" before "ABC".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

Bytes blanks(Int16 n) { return Bytes(count(n), ' '); }

void overwriteText(Bytes& v, Int16 start, const Bytes& t) {
    if (start.value() < 1) raiseError(err::illegalFunctionCall);
    auto from = static_cast<std::size_t>(start.value() - 1);
    if (from >= v.size()) return;
    // Cut to what is left of v: "XYZ" at 3 in "ABC" has room for one byte and gives "ABX".
    std::size_t k = std::min(t.size(), v.size() - from);
    v.replace(from, k, t, 0, k);
}

void wipeText(Bytes& v) {
    // Within the capacity a resize moves nothing, so the bytes cleared are
    // the very ones that held the text.
    v.resize(v.capacity());
    ::explicit_bzero(v.data(), v.size());
    // Last, because the wipe above covers size() bytes, which would be none after a clear.
    v.clear();
}

}  // namespace sorvek
