// Byte-string primitives: 1-based positions, clamping, and error 5 at the
// edges the callers rely on.
#pragma once
#include "sorvek/services/numbers.hpp"

namespace sorvek {

// Longest string the string store holds; joinText beyond it raises 15.
inline constexpr int maxStringLength = 32767;

Int16 charCode(const Bytes& s);  // first byte; "" : 5
Bytes charFromCode(Int16 n);     // 0..255, else 5
Int16 textLength(const Bytes& s);
Bytes leftPart(const Bytes& s, Int16 n);                      // n < 0: 5
Bytes rightPart(const Bytes& s, Int16 n);                     // n < 0: 5
Bytes midPart(const Bytes& s, Int16 start, Int16 count);      // start < 1 or count < 0: 5
Int16 findText(Int16 start, const Bytes& s, const Bytes& t);  // 0 when absent; start < 1: 5
Bytes joinText(const Bytes& a, const Bytes& b);               // too long: 15
void appendText(Bytes& a, const Bytes& b);  // a = joinText(a, b) in a's own bytes; too long: 15
int compareText(const Bytes& a, const Bytes& b);            // <0, 0, >0, unsigned bytes
Bytes blanks(Int16 n);                                      // n < 0: 5
void overwriteText(Bytes& v, Int16 start, const Bytes& t);  // length kept; start < 1: 5
// Every byte the string holds, up to its capacity, set to 0 in a way the
// compiler keeps; then empty. For key material that must not outlive a job.
void wipeText(Bytes& v);

}  // namespace sorvek
