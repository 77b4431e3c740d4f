#pragma once
// Arithmetic on premultiplied ARGB32 pixels, two channels at a time.

#include <cstdint>

namespace tovasco::engine::pixel {

// x * a + y * (256 − a) per channel, rounded; a in 0..256.
inline std::uint32_t mix256(std::uint32_t x, std::uint32_t y, std::uint32_t a) {
    const std::uint32_t b = 256 - a;
    std::uint32_t rb = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    rb = ((rb + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t ag = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    ag = (ag + 0x800080) & 0xff00ff00;
    return ag | rb;
}

// x * a / 255 per channel, rounded; a in 0..255.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t rb = (x & 0xff00ff) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t ag = ((x >> 8) & 0xff00ff) * a;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return ag | rb;
}

// Source over destination.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) { return src + byteMul(dst, 255 - (src >> 24)); }

}  // namespace tovasco::engine::pixel
