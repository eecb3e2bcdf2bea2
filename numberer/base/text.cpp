/*
 * Edits texts in place and compares bytes only with ASCII values, so the locale plays no part.
 */
#include "numberer/base/text.hpp"

namespace numberer {

void TrimBlanks(std::string& text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1])) --end;
    std::size_t start = 0;
    while (start < end && isBlank(text[start])) ++start;
    // The tail goes first: erasing the front would shift the position end.
    text.erase(end);
    text.erase(0, start);
}

void UpperCase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

}  // namespace numberer
