// Documents and pictures the demo server hands out, generated in code so nothing binary ships.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demoapi {

// A one-page PDF (Helvetica, WinAnsi) with a title and a few lines of text. The text is UTF-8;
// characters WinAnsi cannot show become '?'.
std::string pdfDocument(std::string_view title, const std::vector<std::string> &lines);

struct Rgb {
    std::uint8_t r, g, b;
};

enum class Pattern { Plain, Stripes, Checks, Disc, Diagonal };

// A square RGB PNG: the pattern in `ink` over `paper`, inside a thin frame of `ink`.
std::string pngSquare(int size, Rgb paper, Rgb ink, Pattern pattern);

// A 256-pixel map tile of the web-mercator grid: a plain street plan, the same for every place,
// so the demo and the tests have a map without the internet.
std::string pngMapTile(int z, int x, int y);

}  // namespace demoapi
