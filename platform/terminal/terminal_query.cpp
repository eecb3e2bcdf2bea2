#include "platform/terminal/terminal_query.hpp"

#include <charconv>
#include <vector>

namespace pc {

namespace {

constexpr char esc = '\x1b';
// Longer than any answer: what grows beyond is no answer.
constexpr std::size_t longestCsi = 64;
constexpr std::size_t longestApc = 512;
// The id of the kitty query; nothing else of ours uses it.
constexpr std::string_view kittyQueryId = "31";

// The numbers of "1;2;;4": an empty or broken one is -1.
std::vector<int> numbers(std::string_view s) {
    std::vector<int> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(s.find(';', start), s.size());
        int n = -1;
        const auto part = s.substr(start, end - start);
        if (!part.empty()) {
            const auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
            if (ec != std::errc() || p != part.data() + part.size() || n < 0) n = -1;
        }
        out.push_back(n);
        if (end >= s.size()) break;
        start = end + 1;
    }
    return out;
}

bool digitOrSemicolon(char c) { return (c >= '0' && c <= '9') || c == ';'; }
bool finalByte(char c) { return c >= 0x40 && c <= 0x7e; }

}  // namespace

std::string queryRequest() {
    return "\x1b[>0q"      // the terminal's name and version
           "\x1b[>c"       // the secondary device attributes: which terminal
           "\x1b[?1;1;0S"  // how many sixel colour registers
           "\x1b[?2;1;0S"  // the largest sixel image
           "\x1b[16t"      // the size of a cell in pixels
           "\x1b[14t"      // the size of the text area in pixels
           "\x1b[c";       // the primary device attributes
}

std::string kittyRequest() {
    // A 1 x 1 image, checked only.
    return "\x1b_Gi=" + std::string(kittyQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
}

bool TerminalAnswers::multiplexer() const {
    // 84 is tmux's T, 83 screen's S.
    return terminalKind == 84 || terminalKind == 83 || version.starts_with("tmux") ||
           version.starts_with("screen");
}

std::string ReplyFilter::feed(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        // What held_ was cannot be an answer: on as keys, and b looked at again.
        auto passOn = [&] {
            out += held_;
            held_.clear();
            kind_ = Held::none;
            --i;
        };
        // The start of an answer that went wrong: dropped, b looked at again.
        auto dropHeld = [&] {
            held_.clear();
            kind_ = Held::none;
            --i;
        };
        switch (kind_) {
        case Held::none:
            if (b == esc) {
                held_ = b;
                kind_ = Held::escape;
            } else {
                out += b;
            }
            break;
        case Held::escape:
            if (held_.size() == 1 && b == '[') {
                held_ += b;
                kind_ = Held::csi;
            } else if (held_.size() == 1 && (b == '_' || b == 'P')) {
                // ESC _ G starts a kitty answer, ESC P > | the terminal's
                // version; Alt and _ or P is a key.
                held_ += b;
            } else if (held_.size() == 2 && held_[1] == '_' && b == 'G') {
                held_ += b;
                kind_ = Held::apc;
            } else if (held_.size() == 2 && held_[1] == 'P' && b == '>') {
                held_ += b;
            } else if (held_.size() == 3 && held_[1] == 'P' && b == '|') {
                held_ += b;
                kind_ = Held::apc;
            } else {
                passOn();
            }
            break;
        case Held::csi:
            if (held_.size() == 2 && (b == '?' || b == '>')) {
                held_ += b;  // no key starts so: an answer
                kind_ = Held::answerCsi;
            } else if (digitOrSemicolon(b) && held_.size() < longestCsi) {
                held_ += b;
            } else if (b == 't' && held_.size() > 2) {
                takeCsi(std::string_view(held_).substr(2), b);
                held_.clear();
                kind_ = Held::none;
            } else {
                passOn();
            }
            break;
        case Held::answerCsi:
            if (finalByte(b)) {
                takeCsi(std::string_view(held_).substr(3), b);
                held_.clear();
                kind_ = Held::none;
            } else if (b >= 0x20 && b < 0x40) {
                // Too long for an answer of ours: read to its end, not kept.
                if (held_.size() < longestCsi)
                    held_ += b;
                else
                    held_[2] = '!';
            } else {
                dropHeld();
            }
            break;
        case Held::apc:
            if (held_.back() == esc) {
                if (b == '\\') {
                    held_.pop_back();
                    takeApc(std::string_view(held_).substr(2));
                    held_.clear();
                    kind_ = Held::none;
                } else {
                    // Broken off: its ESC may start something new.
                    held_ = esc;
                    kind_ = Held::escape;
                    --i;
                }
            } else if (b == '\a') {
                takeApc(std::string_view(held_).substr(2));
                held_.clear();
                kind_ = Held::none;
            } else if (held_.size() < longestApc) {
                held_ += b;
            } else {
                // Too long for an answer of ours: read to its end, not kept.
                held_[2] = '!';
                if (b == esc) held_.back() = esc;
            }
            break;
        }
    }
    return out;
}

std::string ReplyFilter::release() {
    std::string out;
    if (kind_ == Held::escape || kind_ == Held::csi) out = held_;
    held_.clear();
    kind_ = Held::none;
    return out;
}

void ReplyFilter::takeCsi(std::string_view body, char final) {
    const std::vector<int> n = numbers(body);
    if (held_.size() > 2 && held_[2] == '!') return;
    if (final == 'c' && held_.size() > 2 && held_[2] == '>') {
        if (!n.empty()) answers_.terminalKind = n[0];
    } else if (final == 'c' && held_.size() > 2 && held_[2] == '?') {
        answers_.attributes = true;
        ++answers_.attributeAnswers;
        for (std::size_t k = 1; k < n.size(); ++k)
            if (n[k] == 4) answers_.sixel = true;
    } else if (final == 'S' && n.size() >= 3 && n[1] == 0) {
        if (n[0] == 1) answers_.colourRegisters = std::max(n[2], 0);
        if (n[0] == 2 && n.size() >= 4 && n[2] > 0 && n[3] > 0) {
            answers_.sixelWidth = n[2];
            answers_.sixelHeight = n[3];
        }
    } else if (final == 't' && n.size() == 3 && n[1] >= 0 && n[2] >= 0) {
        if (n[0] == 6) {
            // Taken as it is (0 too): whether it can be is chooseGraphics' to say.
            answers_.cellHeight = n[1];
            answers_.cellWidth = n[2];
            answers_.cellSizeAnswered = true;
        } else if (n[0] == 4 && n[1] > 0 && n[2] > 0) {
            answers_.windowHeight = n[1];
            answers_.windowWidth = n[2];
        }
    }
}

void ReplyFilter::takeApc(std::string_view body) {
    if (held_.size() > 2 && held_[2] == '!') return;
    if (held_[1] == 'P') {
        // ">|name version": kept in printable ASCII.
        answers_.version.clear();
        for (const char c : body.substr(std::min<std::size_t>(body.size(), 2)))
            if (c >= 0x20 && c < 0x7f) answers_.version += c;
        return;
    }
    // "Gi=31;OK", or "Gi=31;ENOTSUPPORTED:..." from a terminal that knows
    // the protocol but not this use of it.
    const std::string id = "Gi=" + std::string(kittyQueryId) + ";";
    if (body.starts_with(id) && body.substr(id.size()) == "OK") answers_.kitty = true;
}

GraphicsChoice chooseGraphics(std::optional<GraphicsStyle> forced, const TerminalAnswers& a,
                              const TerminalPlace& place) {
    GraphicsChoice choice;
    if (forced && !imageStyle(*forced)) {
        choice.style = *forced;
        return choice;
    }
    // The size of a cell: asked for, else from the text area's size; the
    // first of these that the terminal (or the kernel) gives decides.
    long w = 0, h = 0;
    bool sized = false;
    auto take = [&](long width, long height, bool cells) {
        if (sized || (!cells && (width <= 0 || height <= 0)) || place.columns <= 0 ||
            place.rows <= 0)
            return;
        w = cells ? width : width / place.columns;
        h = cells ? height : height / place.rows;
        sized = true;
    };
    if (a.cellSizeAnswered) take(a.cellWidth, a.cellHeight, true);
    take(a.windowWidth, a.windowHeight, false);
    take(place.pixelWidth, place.pixelHeight, false);
    // xterm answers its window's size for the largest sixel image.
    take(a.sixelWidth, a.sixelHeight, false);
    // A size no terminal has, or cells that do not fit in the window the
    // kernel knows: a broken or hostile answer, not laid out.
    std::string unfit;
    if (sized) {
        const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
        if (!cellSizeInRange(w, h)) {
            unfit = "the terminal reported cells of " + size + ", not within 1 x 1 to " +
                    std::to_string(largestCellWidth) + " x " + std::to_string(largestCellHeight);
        } else if (place.pixelWidth > 0 && place.pixelHeight > 0 &&
                   (w * place.columns > place.pixelWidth || h * place.rows > place.pixelHeight)) {
            unfit = "the terminal reported cells of " + size + ", larger than its window of " +
                    std::to_string(place.pixelWidth) + " x " + std::to_string(place.pixelHeight) +
                    " pixels";
        }
        if (!unfit.empty()) sized = false;
    }
    if (forced) {
        choice.style = *forced;
        const bool sixel = *forced == GraphicsStyle::sixel;
        const bool reported = sixel ? a.sixel : a.kitty;
        std::string lacks;
        if (!reported)
            lacks = sixel ? "the terminal did not report sixel graphics"
                          : "the terminal did not answer the kitty graphics query";
        if (!sized) {
            // A guess that shows something; the note says so.
            w = 10;
            h = 20;
            lacks += std::string(lacks.empty() ? "" : "; ") +
                     (unfit.empty() ? "it did not report the size of its cells" : unfit) +
                     " (10 x 20 pixels assumed)";
        }
        if (!lacks.empty())
            choice.note =
                std::string("PCIO_GRAPHICS=") + (sixel ? "sixel" : "kitty") + ": " + lacks;
    } else if (sized && a.sixel && (a.colourRegisters == 0 || a.colourRegisters >= 16)) {
        choice.style = GraphicsStyle::sixel;
    } else if (sized && a.kitty && !place.multiplexer && !a.multiplexer()) {
        choice.style = GraphicsStyle::kitty;
    } else {
        if (!unfit.empty() && (a.sixel || a.kitty))
            choice.note = "pixel screens shown in braille: " + unfit;
        return choice;
    }
    choice.cellWidth = static_cast<int>(w);
    choice.cellHeight = static_cast<int>(h);
    return choice;
}

}  // namespace pc
