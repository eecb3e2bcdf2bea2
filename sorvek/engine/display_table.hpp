// The live displays of a run: their codes (JobState::displayMode), and one
// table of what each one is, which the dialogue, both ways of the cipher
// loop and the tests all read. The letters that pick a display, at the
// question and during the run, come from the table too.
#pragma once
#include <array>
#include <string_view>

namespace sorvek {

namespace display {
constexpr int plaintext = 0;  // the plaintext echoed as it is read
constexpr int blank = 1;      // nothing during the run
constexpr int strings = 2;    // the keystring and the fontstring
constexpr int outIn = 3;      // the out-in plot with the correlation
constexpr int key = 4;        // the key plot
constexpr int timeKey = 5;    // the time-key plot
constexpr int count = 6;
}  // namespace display

struct DisplayKind {
    char letter;              // the key that picks it (upper case)
    const char* menuLine;     // its line of the dialogue's list (the first: the heading)
    bool echoesPlaintext;     // prints each character read; no other display, no final wait
    bool drawsEachCharacter;  // draws at each character (showCharacter), beyond the echo
    bool showsCount;          // the count of plaintext characters and the keys' help, rows 21 to 23
    bool showsStrings;        // the keystring and the fontstring, rows 3 and 15
    bool correlates;          // plots the pairs and shows their correlation; asks (C)ontinuous
    bool plotsKey;            // keySum in three plots
    bool plotsTime;           // the time-key counters and their sweep
    bool pixelScreen;         // draws on a pixel screen: the dialogue asks which one
};

// By code. The first is the one ENTER takes.
inline constexpr std::array<DisplayKind, display::count> displayKinds{{
    // clang-format off
    // letter, menu line,             echo,  each,  count, string, corr, key,   time,  pixels
    {'P', "Display plaintext or:",   true,  false, false, false, false, false, false, false},
    {'B', "(B)lank screen",          false, false, false, false, false, false, false, false},
    {'S', "(S)trings",               false, true,  true,  true,  false, false, false, false},
    {'O', "(O)ut-in",                false, true,  true,  false, true,  false, false, true},
    {'K', "(K)ey",                   false, true,  true,  false, false, true,  false, true},
    {'T', "(T)ime-key",              false, true,  false, false, false, false, true,  true},
    // clang-format on
}};

// The kind of a display code; for a code out of range, one that draws
// nothing.
inline constexpr DisplayKind noDisplay{'?',   "",    false, false, false,
                                       false, false, false, false, false};
constexpr const DisplayKind& displayKind(int code) {
    return code >= 0 && code < display::count ? displayKinds[static_cast<std::size_t>(code)]
                                              : noDisplay;
}

namespace display_letters {

constexpr char lower(char c) { return static_cast<char>(c | 0x20); }

// The letters of the dialogue's question: those of the displays after the
// first, a filler, and the same in lower case, so that a letter's place
// (from 1) modulo `dialogueModulus` is its code; ENTER (place 0) is the first.
inline constexpr int dialogueModulus = display::count;
inline constexpr auto dialogueArray = [] {
    std::array<char, 2 * (display::count - 1) + 1> a{};
    for (int c = 1; c < display::count; ++c) {
        a[c - 1] = displayKinds[c].letter;
        a[display::count + c - 1] = lower(displayKinds[c].letter);
    }
    a[display::count - 1] = '=';
    return a;
}();

// The keys polled during a run: C (the continuous correlation), the
// letters of every display, a filler, the same in lower case; a key's place
// modulo `runModulus` is 1 for C and 2 + the code for a display.
inline constexpr int toggleCorrelation = 1;
inline constexpr int firstDisplayKey = 2;
inline constexpr int runModulus = display::count + firstDisplayKey;
inline constexpr auto runArray = [] {
    std::array<char, 2 * (display::count + 1) + 1> a{};
    a[0] = 'C';
    a[display::count + 2] = 'c';
    for (int c = 0; c < display::count; ++c) {
        a[1 + c] = displayKinds[c].letter;
        a[display::count + 3 + c] = lower(displayKinds[c].letter);
    }
    a[display::count + 1] = '=';
    return a;
}();

}  // namespace display_letters

// "BSOKT=bsokt" and "CPBSOKT=cpbsokt".
inline constexpr std::string_view dialogueDisplayLetters{display_letters::dialogueArray.data(),
                                                         display_letters::dialogueArray.size()};
inline constexpr std::string_view runDisplayKeys{display_letters::runArray.data(),
                                                 display_letters::runArray.size()};

}  // namespace sorvek
