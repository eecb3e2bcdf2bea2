// A strict model of the images a terminal shows, for the tests and the fuzz
// target of the image painter: it reads the sixel images (at the top left,
// the background left as it is) and the kitty commands the painter means to
// send, and nothing else, into a picture of the terminal's pixels.
// Header only: not part of the programs.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// Plays the terminal's part in checking an image painter: it takes the bytes sent and keeps the
// picture they would leave. read() cuts out one sequence and hands its body to sixel(), which
// draws straight into pixels_, or to kitty(), which joins chunks before apply() decodes them and
// paste() writes them to kitty_. The first broken rule comes back as a message; nullopt means the
// sequence was accepted. The picture and a half-received kitty transfer last between calls, so
// sequences must be read in the order sent, into the same model, for a partial update to land on
// what came before.
class ImageModel {
public:
    ImageModel(int width, int height) : width_(width), height_(height) { clear(); }

    // Nothing shown: every pixel unknown.
    void clear() {
        pixels_.assign(static_cast<std::size_t>(width_) * height_, unknown);
        kitty_.clear();
        kittyShown_ = false;
    }
    // No drawn colour can equal this: rgb() fills only the low 24 bits, and black is 0. A pixel
    // that was never painted therefore shows up as wrong even where black is expected.
    static constexpr std::uint32_t unknown = 0xFF000000u;

    // The colour shown at (x, y): the kitty image over the sixel pixels.
    std::uint32_t at(int x, int y) const {
        // The kitty image starts at the top left corner and may be smaller than the terminal;
        // beyond its edges the sixel pixels show. The coordinates are not checked, so callers stay
        // within width() and height().
        if (kittyShown_ && x < kittyWidth_ && y < kittyHeight_)
            return kitty_[static_cast<std::size_t>(y) * kittyWidth_ + x];
        return pixels_[static_cast<std::size_t>(y) * width_ + x];
    }
    bool kittyShown() const { return kittyShown_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Reads one sequence that starts at b[i] (ESC P or ESC _) and moves i
    // past it; an error says what the painter should not have sent.
    std::optional<std::string> read(const std::string& b, std::size_t& i) {
        if (i + 1 >= b.size()) return "a sequence cut off";
        // Both kinds of sequence end in ESC \. The body starts after the two opening bytes, and i
        // moves on before the body is looked at, so it is past the sequence even when the body is
        // refused; for a sequence cut off it stays put.
        const std::size_t end = b.find("\x1b\\", i);
        if (end == std::string::npos) return "a sequence without its end";
        const std::string body = b.substr(i + 2, end - i - 2);
        const char kind = b[i + 1];
        i = end + 2;
        if (kind == 'P') return sixel(body);
        if (kind == '_') return kitty(body);
        return "an unknown sequence";
    }

private:
    static std::uint32_t rgb(int r, int g, int b) {
        return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
               static_cast<std::uint32_t>(b);
    }
    // A number at s[k], moving k past it.
    static int number(const std::string& s, std::size_t& k) {
        int n = 0;
        // The limit keeps n from overflowing: the last digit is taken while n is at most 99999, so
        // the result is at most 999999. Without a digit the result is 0 and k does not move.
        while (k < s.size() && s[k] >= '0' && s[k] <= '9' && n < 100000)
            n = n * 10 + (s[k++] - '0');
        return n;
    }

    std::optional<std::string> sixel(const std::string& s) {
        if (s.rfind("9;1;0q", 0) != 0) return "a sixel image that is not 1:1 on what is there";
        std::size_t k = 6;
        // The registers live for one image only, so each image has to define the colours it uses.
        std::map<int, std::uint32_t> registers;
        int colour = -1, x = 0, y = 0;
        while (k < s.size()) {
            const char c = s[k];
            if (c == '"') {
                ++k;
                // The four raster numbers are checked for form and then dropped; the size of the
                // image comes from the sixels themselves.
                for (int p = 0; p < 4; ++p) {
                    number(s, k);
                    if (p < 3 && (k >= s.size() || s[k++] != ';'))
                        return "broken raster attributes";
                }
            } else if (c == '#') {
                ++k;
                const int n = number(s, k);
                if (n > 255) return "a colour register beyond 255";
                if (k < s.size() && s[k] == ';') {
                    ++k;
                    if (number(s, k) != 2 || k >= s.size() || s[k++] != ';')
                        return "not an RGB colour";
                    int v[3];
                    for (int p = 0; p < 3; ++p) {
                        v[p] = number(s, k);
                        if (v[p] > 100) return "a colour beyond 100 %";
                        if (p < 2 && (k >= s.size() || s[k++] != ';')) return "broken colour";
                        // Per cent to 0..255, rounded to the nearest: 67 gives (17085 + 50) / 100
                        // = 171, 33 gives 84. The tests work out their expected sixel colours with
                        // the same rounding.
                        v[p] = (v[p] * 255 + 50) / 100;
                    }
                    registers[n] = rgb(v[0], v[1], v[2]);
                }
                // Defining a register also selects it; a bare # and number only selects.
                colour = n;
            } else if (c == '$') {
                ++k;
                x = 0;
            } else if (c == '-') {
                ++k;
                x = 0;
                // A band is six pixels high, so the next one starts six rows down.
                y += 6;
            } else if (c == '!' || (c >= '?' && c <= '~')) {
                int count = 1;
                if (c == '!') {
                    ++k;
                    count = number(s, k);
                    if (k >= s.size() || s[k] < '?' || s[k] > '~') return "a repeat of nothing";
                }
                // The byte less '?' is a column of six pixels, lowest bit on top: 'A' gives 2, the
                // second row only, and '~' gives 63, all six. A repeat count applies to the one
                // byte after it.
                const int bits = s[k++] - '?';
                // An empty sixel draws nothing and only moves x, so it needs no colour.
                if (bits != 0 && (colour < 0 || !registers.count(colour)))
                    return "a sixel in a colour not given";
                for (int n = 0; n < count; ++n, ++x)
                    for (int r = 0; r < 6; ++r)
                        if (bits & (1 << r)) {
                            // Only pixels that are set are held to the terminal's size; empty ones
                            // may run over the edge. Clear bits leave the old pixel, which is what
                            // lets a partial image keep its surroundings.
                            if (x >= width_ || y + r >= height_) return "a sixel off the terminal";
                            pixels_[static_cast<std::size_t>(y + r) * width_ + x] =
                                registers[colour];
                        }
            } else {
                return std::string("an unknown byte in a sixel image: ") + std::to_string(c);
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> kitty(const std::string& s) {
        if (s.empty() || s[0] != 'G') return "an APC that is no kitty command";
        const std::size_t semi = s.find(';');
        const std::string keys =
            s.substr(1, semi == std::string::npos ? std::string::npos : semi - 1);
        const std::string data = semi == std::string::npos ? "" : s.substr(semi + 1);
        std::map<char, std::string> k;
        for (std::size_t p = 0; p < keys.size();) {
            // The last key has no comma after it: min turns npos into the end of the string, and p
            // then steps past it to end the loop.
            const std::size_t comma = std::min(keys.find(',', p), keys.size());
            const std::string item = keys.substr(p, comma - p);
            if (item.size() < 3 || item[1] != '=') return "a broken kitty key " + item;
            k[item[0]] = item.substr(2);
            p = comma + 1;
        }
        // A long image comes as several commands. The first holds the keys and m=1, later ones
        // only m and more data, and m=0 closes the transfer; the base64 is decoded only once all
        // of it is joined.
        if (pendingKeys_) {
            // A chunk after the first: only m may be given.
            if (k.size() != 1 || !k.count('m')) return "a kitty chunk with keys";
            payload_ += data;
            if (k['m'] == "0") {
                pendingKeys_ = false;
                return apply(chunkKeys_, payload_);
            }
            return std::nullopt;
        }
        if (k.count('m') && k['m'] == "1") {
            pendingKeys_ = true;
            chunkKeys_ = k;
            payload_ = data;
            return std::nullopt;
        }
        return apply(k, data);
    }

    std::optional<std::string> apply(std::map<char, std::string>& k, const std::string& data) {
        const std::string a = k['a'];
        // Removal is accepted before the format keys are looked at, as it carries no pixels. Edits
        // are refused from then on until a new whole image arrives.
        if (a == "d") {
            kittyShown_ = false;
            return std::nullopt;
        }
        // A missing key reads as an empty string through operator[], so it fails these comparisons
        // like a wrong value.
        if (k['f'] != "24" || k['i'] != "1" || k['q'] != "2") return "a kitty image not ours";
        std::vector<std::uint8_t> bytes;
        if (auto bad = base64(data, bytes)) return bad;
        // The leading 0 makes a missing size read as 0 where stoi would throw on an empty string.
        const int w = std::stoi("0" + k['s']), h = std::stoi("0" + k['v']);
        // paste() reads three bytes for each pixel without checking, and relies on this test.
        if (static_cast<std::size_t>(w) * h * 3 != bytes.size())
            return "kitty data of the wrong size";
        if (a == "T") {
            if (k['C'] != "1") return "a kitty image that moves the cursor";
            kittyWidth_ = w;
            kittyHeight_ = h;
            // A whole image sets the size anew and replaces the old picture; later tiles must fit
            // inside it.
            kitty_.assign(static_cast<std::size_t>(w) * h, unknown);
            kittyShown_ = true;
            return paste(0, 0, w, h, bytes);
        }
        // An edit of frame 1, the tile's corner in x and y (0 if left out). It changes the picture
        // in place, so an image has to be there first.
        if (a == "f" && k['r'] == "1") {
            if (!kittyShown_) return "a kitty frame edited with no image";
            return paste(std::stoi("0" + k['x']), std::stoi("0" + k['y']), w, h, bytes);
        }
        return "an unknown kitty action " + a;
    }

    std::optional<std::string> paste(int x0, int y0, int w, int h,
                                     const std::vector<std::uint8_t>& b) {
        if (x0 + w > kittyWidth_ || y0 + h > kittyHeight_) return "a kitty tile off its image";
        std::size_t at = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x, at += 3)
                kitty_[static_cast<std::size_t>(y) * kittyWidth_ + x] =
                    rgb(b[at], b[at + 1], b[at + 2]);
        return std::nullopt;
    }

    static std::optional<std::string> base64(const std::string& s, std::vector<std::uint8_t>& out) {
        if (s.size() % 4 != 0) return "base64 of a broken length";
        auto value = [](char c) {
            if (c >= 'A' && c <= 'Z') return c - 'A';
            if (c >= 'a' && c <= 'z') return c - 'a' + 26;
            if (c >= '0' && c <= '9') return c - '0' + 52;
            if (c == '+') return 62;
            if (c == '/') return 63;
            return -1;
        };
        for (std::size_t i = 0; i < s.size(); i += 4) {
            int v[4];
            int pad = 0;
            for (int j = 0; j < 4; ++j) {
                // Padding counts only in the last two places of the last group; an = anywhere else
                // falls through to value() and is refused.
                if (s[i + j] == '=' && i + 4 == s.size() && j >= 2) {
                    v[j] = 0;
                    ++pad;
                } else if ((v[j] = value(s[i + j])) < 0) {
                    return "a byte that is no base64";
                }
            }
            // Four values of six bits make three bytes, one fewer for each =. "TQ==" gives 19, 16,
            // 0, 0, so n is 0x4D0000 and only the byte 0x4D is kept.
            const unsigned n = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
            out.push_back(static_cast<std::uint8_t>(n >> 16));
            if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
            if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
        }
        return std::nullopt;
    }

    int width_, height_;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> kitty_;
    int kittyWidth_ = 0, kittyHeight_ = 0;
    bool kittyShown_ = false;
    // Set between the first chunk of a kitty image and the one with m=0; chunkKeys_ and payload_
    // mean something only while it is set.
    bool pendingKeys_ = false;
    std::map<char, std::string> chunkKeys_;
    std::string payload_;
};

}  // namespace pc
