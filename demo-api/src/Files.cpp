/*
 * Builds one-page PDFs and RGB pictures as byte strings in memory. pdfDocument turns UTF-8 text
 * into single-byte WinAnsi, writes it as a content stream and ends with an index of byte offsets,
 * so nothing may be inserted once an offset is recorded. The two PNG makers fill a buffer of raw
 * rows pixel by pixel and hand it to encodePng, which compresses it and wraps it in checksummed
 * chunks. No state is kept between calls.
 */
#include "Files.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace demoapi {

namespace {

// Helvetica's WinAnsi encoding matches Latin-1 for the accented letters and keeps a few
// typographic marks (dashes, quotes, euro) in 0x80..0x9F.
std::string winAnsi(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = c;
        int extra = 0;
        // The first byte tells how many continuation bytes follow, and its low bits start the code
        // point: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9. A continuation byte
        // with no leader gets -1, which skips the loop below and ends as '?'.
        if (c >= 0xF0)
            cp = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            cp = c & 0x1F, extra = 1;
        else if (c >= 0x80)
            extra = -1;
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // Code points 0x80 to 0x9F end as '?', because WinAnsi uses those byte values for other
        // characters.
        if (extra < 0)
            out += '?';
        else if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            out += static_cast<char>(cp);
        else if (cp == 0x2013)
            out += '\x96';
        else if (cp == 0x2014)
            out += '\x97';
        else if (cp == 0x2019)
            out += '\x92';
        else if (cp == 0x20AC)
            out += '\x80';
        else
            out += '?';
    }
    return out;
}

// Parentheses delimit a PDF literal string and the backslash escapes, so each gets a backslash in
// front: a(b) becomes (a\(b\)).
std::string pdfString(std::string_view utf8)
{
    std::string out = "(";
    for (char c : winAnsi(utf8)) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// Appends one PNG chunk. The big-endian length counts the data alone while the CRC covers type and
// data, so an empty IEND still takes 12 bytes.
void chunk(std::string &png, const char type[5], const std::string &data)
{
    const auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png += static_cast<char>((v >> shift) & 0xFF);
    };
    be32(static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    be32(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string pdfDocument(std::string_view title, const std::vector<std::string> &lines)
{
    // Td moves relative to the start of the current line, so the body begins at y 750 and drops 16
    // points a line. Nothing wraps, and a 48th line would have its baseline at -2, below the page.
    std::string text = "BT\n/F1 18 Tf\n56 780 Td\n" + pdfString(title) + " Tj\n/F1 11 Tf\n0 -30 Td\n";
    for (const auto &line : lines)
        text += pdfString(line) + " Tj\n0 -16 Td\n";
    text += "ET\n";

    // An object's number is its position here plus one, and references such as 4 0 R rely on that
    // order.
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    // The binary comment line tells transfer tools the file is not plain text.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number; the first is
        // 15, the length of the header.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        // A cross-reference entry must be exactly 20 bytes, newline included; the extra byte holds
        // snprintf's terminator.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

namespace {

// RGB rows, each led by its filter byte, packed into a PNG of width x height.
std::string encodePng(int width, int height, const std::string &raw)
{
    // compressBound gives the worst case; compress then overwrites packedSize with the real
    // length, to which the buffer is trimmed.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("cannot compress picture");
    packed.resize(packedSize);

    std::string header;
    for (const auto v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>((v >> shift) & 0xFF);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace

    std::string png = "\x89PNG\r\n\x1A\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

}  // namespace

std::string pngSquare(int size, Rgb paper, Rgb ink, Pattern pattern)
{
    const int frame = std::max(2, size / 50);
    const int cell = std::max(4, size / 8);
    const long centre = size / 2;
    const long radius = size * 3 / 10;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(size) * (3 * size + 1));
    for (int y = 0; y < size; ++y) {
        raw += '\0';  // filter "None": the pictures compress well enough without prediction
        for (int x = 0; x < size; ++x) {
            // The patterns can add ink but not remove it, so the frame survives under each of
            // them.
            bool on = x < frame || y < frame || x >= size - frame || y >= size - frame;
            switch (pattern) {
            case Pattern::Plain: break;
            case Pattern::Stripes: on = on || (y / cell) % 2 == 1; break;
            case Pattern::Checks: on = on || ((x / cell) + (y / cell)) % 2 == 1; break;
            case Pattern::Disc:
                on = on || (x - centre) * (x - centre) + (y - centre) * (y - centre) <= radius * radius;
                break;
            case Pattern::Diagonal: on = on || ((x + y) / cell) % 2 == 1; break;
            }
            const Rgb &c = on ? ink : paper;
            raw += static_cast<char>(c.r);
            raw += static_cast<char>(c.g);
            raw += static_cast<char>(c.b);
        }
    }
    return encodePng(size, size, raw);
}

std::string pngMapTile(int z, int x, int y)
{
    constexpr int kSide = 256;
    constexpr Rgb land{237, 232, 223}, block{226, 220, 208}, park{200, 225, 190}, street{255, 255, 255},
        avenue{250, 222, 160}, edge{205, 198, 186};
    std::string raw;
    raw.reserve(static_cast<std::size_t>(kSide) * (3 * kSide + 1));
    for (int py = 0; py < kSide; ++py) {
        raw += '\0';
        for (int px = 0; px < kSide; ++px) {
            // Streets on a grid in the tile's own pixels, so neighbouring tiles join up; every
            // fourth one is an avenue; some blocks are parks.
            const long wx = static_cast<long>(x) * kSide + px, wy = static_cast<long>(y) * kSide + py;
            // 64 divides the tile side of 256, so streets start at pixels 0, 64, 128 and 192 of a
            // tile, and the avenue at pixel 0.
            const long gx = wx % 64, gy = wy % 64;
            const long bx = wx / 64, by = wy / 64;
            // The block's position in the whole grid decides, so a tile looks the same each time;
            // z shifts which blocks qualify. With z 0, block (0, 0) gives 0 and is a park, while
            // (1, 0) gives 31 % 7 = 3 and is not.
            Rgb c = ((bx * 31 + by * 17 + z) % 7 == 0) ? park : block;
            // Later tests paint over earlier ones: away from crossings, offsets 0 to 3 are street,
            // 4 is edge, 5 is land and the rest is block or park.
            if (gx < 6 || gy < 6)
                c = land;
            if (gx < 4 || gy < 4)
                c = (bx % 4 == 0 && gx < 4) || (by % 4 == 0 && gy < 4) ? avenue : street;
            if (gx == 4 || gy == 4)
                c = edge;
            raw += static_cast<char>(c.r);
            raw += static_cast<char>(c.g);
            raw += static_cast<char>(c.b);
        }
    }
    return encodePng(kSide, kSide, raw);
}

}  // namespace demoapi
