// What the fuzz targets share: a failed property is reported with the input
// it concerns and ends the run as a crash, so that libFuzzer keeps the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "testkit/process.hpp"

namespace fuzzing {

// Bytes as C escapes, for a readable report.
inline std::string escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && b != '\\' && b != '"') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

[[noreturn]] inline void fail(const char* property, const std::string& detail) {
    std::fprintf(stderr, "\nproperty failed: %s\n%s\n", property, detail.c_str());
    std::abort();
}

// The directory the targets write their files in, made on first use and
// removed at the end (kept alive for that until after every static is gone).
inline const std::string& workDirectory() {
    static const std::string* directory = [] {
        const auto* made = new std::string(testkit::makeTempDir());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workDirectory(), ignored);
        });
        return made;
    }();
    return *directory;
}

// Takes values from the front of the fuzzer's input; zeros when it runs out.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return size_ - at_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // 0 .. n-1 (n > 0).
    unsigned below(unsigned n) {
        unsigned v = byte();
        if (n > 256) v = v << 8 | byte();
        return v % n;
    }
    bool flag() { return byte() & 1; }
    std::uint64_t bits(int count) {
        std::uint64_t v = 0;
        for (int i = 0; i < count; i += 8) v |= std::uint64_t(byte()) << i;
        return count >= 64 ? v : v & ((std::uint64_t(1) << count) - 1);
    }
    // The rest of the input.
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return s;
    }
    // Up to n bytes.
    std::string take(std::size_t n) {
        if (n > left()) n = left();
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace fuzzing

// Checks a property; the detail (the input and what came out) is only made
// when the property fails.
#define FUZZ_CHECK(holds, property, detail)                           \
    do {                                                              \
        if (!(holds)) ::fuzzing::fail(property, std::string(detail)); \
    } while (0)
