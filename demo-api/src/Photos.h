// Product photos at the size the distributor keeps them (1600 x 1200 JPEG), made in code: one
// picture per article, always the same bytes for the same name.
#pragma once

#include "Files.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace demoapi {

inline constexpr int kPhotoWidth = 1600;
inline constexpr int kPhotoHeight = 1200;

// A photo-like JPEG: a shaded object of `ink` on a gradient of `paper`, with blotches and grain
// seeded by `seed` (the article code), so that it compresses like a photograph (a few hundred
// kilobytes) rather than like a flat drawing.
std::string jpegPhoto(std::string_view seed, Rgb paper, Rgb ink, int width = kPhotoWidth,
                      int height = kPhotoHeight);

// Photos already made, by name, up to a number of bytes: the least recently served go first.
// Safe from any thread; two threads asking for the same missing photo may both make it.
class PhotoCache {
public:
    explicit PhotoCache(std::size_t maxBytes);
    ~PhotoCache();
    PhotoCache(const PhotoCache &) = delete;
    PhotoCache &operator=(const PhotoCache &) = delete;
    // The photo named `name`, made by `make` (outside the cache's lock) when it is not held.
    std::string get(const std::string &name, const std::function<std::string()> &make);
    std::size_t bytes() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// The process's photo cache: the whole sample catalogue fits, so the demo run makes each
// picture once, and a test pays only for the pictures it asks for.
PhotoCache &photoCache();

}  // namespace demoapi
