/*
 * Draws synthetic photos from a text seed and keeps finished ones in a size-limited memory cache.
 * jpegPhoto hashes the seed into a random generator, draws the scene's proportions from it, then
 * shades, roughens and encodes one row at a time. The draws share one generator, so adding or
 * reordering them changes the pictures. PhotoCache stands apart: on a miss it calls the maker it
 * is given, and when over its limit it drops the least recently served photos.
 */
#include "Photos.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace demoapi {

namespace {

std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const unsigned char c : text)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

// xorshift64*: fast enough for a value per pixel, and the same sequence on every machine.
struct Grain {
    std::uint64_t s;
    std::uint32_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return static_cast<std::uint32_t>((s * 2685821657736338717ULL) >> 32);
    }
    // A value in [lo, hi].
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1)); }
};

std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// mgr must stay the first member: libjpeg hands back a pointer to it, which onJpegError casts to
// the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's error_exit must not return, and its default ends the process, so this jumps back to
// the setjmp in jpegPhoto.
[[noreturn]] void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// Blotches: a coarse grid of random offsets, bilinearly interpolated, as light and dirt make on
// a real photo's background.
class Blotches {
public:
    static constexpr int kCell = 80;
    // at() also reads the node after the pixel's cell, hence the spare ones: width 800 gives 12
    // columns, and x 799 reads columns 9 and 10. columns_ and rows_ must be declared before
    // values_, whose size uses them.
    Blotches(Grain &rng, int width, int height)
        : columns_(width / kCell + 2), rows_(height / kCell + 2),
          values_(static_cast<std::size_t>(columns_ * rows_))
    {
        for (int &v : values_)
            v = rng.between(-22, 22);
    }
    int at(int x, int y) const
    {
        const int cx = x / kCell, cy = y / kCell;
        const int fx = x % kCell, fy = y % kCell;
        const auto v = [&](int i, int j) { return values_[static_cast<std::size_t>(j * columns_ + i)]; };
        // The weights add up to 80 * 80, so the final division brings the result back within -22
        // to 22.
        const int top = v(cx, cy) * (kCell - fx) + v(cx + 1, cy) * fx;
        const int bottom = v(cx, cy + 1) * (kCell - fx) + v(cx + 1, cy + 1) * fx;
        return (top * (kCell - fy) + bottom * fy) / (kCell * kCell);
    }

private:
    int columns_, rows_;
    std::vector<int> values_;
};

}  // namespace

std::string jpegPhoto(std::string_view seed, Rgb paper, Rgb ink, int width, int height)
{
    // The low bit is forced on because a zero state would yield zeros forever.
    Grain rng{fnv1a(seed) | 1};
    const Blotches blotches(rng, width, height);
    // The object: a rounded body (a bottle, a pack) lit from the upper left, with a cap.
    const int cx = width * rng.between(38, 62) / 100;
    const int cy = height * rng.between(50, 60) / 100;
    const int rx = width * rng.between(14, 24) / 100;
    const int ry = height * rng.between(26, 34) / 100;
    const int capHalf = rx * rng.between(30, 50) / 100;
    // Extreme draws still leave the cap in the picture: at height 600, cy is at least 300, ry at
    // most 204 and the cap at most 72, so capTop is at least 24. rx and ry must not be zero, as
    // their squares divide below.
    const int capTop = cy - ry - height * rng.between(6, 12) / 100;
    // The background's gradient runs from paper to a darker paper across a seeded direction.
    const int gx = rng.between(-100, 100), gy = rng.between(20, 100);
    const int span = std::abs(gx) * width + gy * height;
    constexpr int kGrain = 5;  // +-5 levels per pixel: a photo's sensor noise, about 200 KB a photo

    // What depends on the column only, worked out once: the per-pixel loop only adds.
    struct Column {
        long body, light, shadow;
        int along;
        bool underCap;
    };
    std::vector<Column> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const long dx = x - cx, hx = dx + rx / 3, sx = dx - rx / 5;
        // A negative gx counts from the right edge, so along stays positive: with gx -50 and width
        // 800 it runs from 40000 at x 0 down to 50 at x 799.
        columns[static_cast<std::size_t>(x)] = {(dx * dx * 256) / (long(rx) * rx), (hx * hx * 160) / (long(rx) * rx),
                                                (sx * sx * 256) / (long(rx) * rx),
                                                gx >= 0 ? gx * x : -gx * (width - x), std::abs(x - cx) < capHalf};
    }

    JpegError error{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = onJpegError;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    // setjmp returns 0 here and 1 when onJpegError jumps back, so it must precede the first
    // libjpeg call that can fail. The jump runs no destructors, so the vectors are built above it.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        throw std::runtime_error("cannot encode photo");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; they also reset quality
    // and DCT method, so those follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    info.dct_method = JDCT_IFAST;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        const long dy = y - cy, hy = dy + ry / 3, sy = dy - ry / 6;
        const long bodyY = (dy * dy * 256) / (long(ry) * ry);
        const long lightY = (hy * hy * 160) / (long(ry) * ry);
        const long shadowY = (sy * sy * 256) / (long(ry) * ry);
        // The cap reaches an eighth of ry below the top of the ellipse, so that it overlaps the
        // body.
        const bool capRow = y >= capTop && y < cy - ry + ry / 8;
        for (int x = 0; x < width; ++x) {
            const Column &c = columns[static_cast<std::size_t>(x)];
            int r, g, b;
            // Squared distances are scaled so that 256 is the ellipse's edge: with rx 100, a dx of
            // 50 gives 64 and leaves bodyY up to 191.
            if (c.body + bodyY < 256 || (capRow && c.underCap)) {
                // Light falls off away from the highlight up and to the left of the centre.
                int lit = 256 - static_cast<int>(std::min<long>(200, c.light + lightY));
                if (capRow && c.underCap)
                    lit = lit * 3 / 4;
                r = ink.r * lit >> 8;
                g = ink.g * lit >> 8;
                b = ink.b * lit >> 8;
            } else {
                // The gradient, dimmed where the object's shadow falls below and to its right.
                int shade = 65280 - static_cast<int>(17920LL * (c.along + gy * y) / std::max(1, span));
                if (c.shadow + shadowY < 300)
                    shade = shade * 200 >> 8;
                r = paper.r * shade >> 16;
                g = paper.g * shade >> 16;
                b = paper.b * shade >> 16;
            }
            const std::uint32_t noise = rng.next();
            // One draw serves twice: its low byte becomes -5 to 5 of brightness, the next byte -3
            // to 3 of tint, added to red and taken from blue.
            const int light = blotches.at(x, y) + static_cast<int>((noise & 0xFF) * (2 * kGrain + 1) >> 8) - kGrain;
            const int tint = static_cast<int>(((noise >> 8) & 0xFF) * 7 >> 8) - 3;
            JSAMPLE *px = &row[static_cast<std::size_t>(x) * 3];
            px[0] = clampByte(r + light + tint);
            px[1] = clampByte(g + light);
            px[2] = clampByte(b + light - tint);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // out and outSize are final only after this call. libjpeg leaves the malloc'd buffer to the
    // caller, so it is copied and then freed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string photo(reinterpret_cast<const char *>(out), outSize);
    std::free(out);
    return photo;
}

struct PhotoCache::State {
    std::size_t maxBytes = 0;
    mutable std::mutex m;
    std::size_t bytes = 0;
    // Most recently served first.
    std::list<std::pair<std::string, std::string>> order;
    // Each iterator points into order, so entries must enter and leave both containers together,
    // under m.
    std::unordered_map<std::string, std::list<std::pair<std::string, std::string>>::iterator> byName;
};

PhotoCache::PhotoCache(std::size_t maxBytes) : d(std::make_unique<State>())
{
    d->maxBytes = maxBytes;
}

PhotoCache::~PhotoCache() = default;

std::string PhotoCache::get(const std::string &name, const std::function<std::string()> &make)
{
    {
        std::lock_guard lock(d->m);
        if (const auto it = d->byName.find(name); it != d->byName.end()) {
            // splice relinks the node without moving it, so the iterator held in byName stays
            // valid.
            d->order.splice(d->order.begin(), d->order, it->second);
            return it->second->second;
        }
    }
    // Runs without the lock, so a slow maker does not hold up other callers. Two of them may
    // therefore make the same photo; the later one finds the name taken and returns its own.
    std::string photo = make();
    std::lock_guard lock(d->m);
    if (d->byName.count(name) || photo.size() > d->maxBytes)
        return photo;
    d->order.emplace_front(name, photo);
    d->byName.emplace(name, d->order.begin());
    d->bytes += photo.size();
    // Stops before reaching the new photo at the front, which fits maxBytes by itself. The name is
    // erased first because pop_back destroys the key it is read from.
    while (d->bytes > d->maxBytes) {
        d->bytes -= d->order.back().second.size();
        d->byName.erase(d->order.back().first);
        d->order.pop_back();
    }
    return photo;
}

std::size_t PhotoCache::bytes() const
{
    std::lock_guard lock(d->m);
    return d->bytes;
}

PhotoCache &photoCache()
{
    // The sample catalogue's 499 photos take about 100 MB.
    static PhotoCache cache(160u * 1024 * 1024);
    return cache;
}

}  // namespace demoapi
