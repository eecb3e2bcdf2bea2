/*
 * Draws a pixel screen into a binary PPM image. The pixel plane fills an RGB buffer first and the
 * text goes over it, so the order of the two loops matters. Only set glyph bits are plotted, and
 * the pixels between them show through.
 */
#include "platform/raster/raster.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/model/font.hpp"
#include "platform/raster/palette.hpp"

namespace pc {

std::string pixelImage(const Display& display) {
    const ScreenGeometry& g = display.geometry();
    const int w = g.pixelWidth, h = g.pixelHeight;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    auto plot = [&](int x, int y, int color) {
        const auto c = imageRgb(g, color);
        auto* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) plot(x, y, display.pixel(x, y));
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.columns; ++c) {
            const Cell cell = display.cell(r, c);
            if (cell.ch == ' ' || cell.ch == 0) continue;
            // The low four bits are the foreground, limited to the screen's colours: attribute 15
            // on a 4-colour screen gives 3.
            const int fg = std::min(cell.attr & 15, g.colors - 1);
            const auto& rows = glyphRows(cell.ch);
            // Cells taller than 8 keep their lower rows unchanged; rows below the image are cut
            // off.
            for (int gy = 0; gy < 8 && r * g.cellHeight + gy < h; ++gy)
                for (int gx = 0; gx < 8 && gx < g.cellWidth; ++gx)
                    if (rows[static_cast<std::size_t>(gy)] & (0x80 >> gx))
                        plot(c * g.cellWidth + gx, r * g.cellHeight + gy, fg);
        }
    }
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    out.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
    return out;
}

}  // namespace pc
