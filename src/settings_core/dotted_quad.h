// SPDX-License-Identifier: Apache-2.0
// An address setting as the player's tools and kernel take it. ifconfig and
// route read a dotted quad with the C library, which reads a number with a
// leading 0 as octal; the kernel refuses some addresses outright, and an
// address whose mask it refuses keeps the mask of its address class.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Four runs of digits with dots between them, part by part.
struct Quad {
    std::array<std::string_view, 4> parts{};
    std::uint32_t value = 0;  // each part read in decimal, held at 255
    bool well_formed = false; // four runs of digits with dots between them
};

Quad read_quad(std::string_view text);

// The part in decimal, held at 256 once above 255.
unsigned decimal_part(std::string_view part);
// The part as the C library reads it: octal after a leading zero; -1 when
// that is no octal number or the number is above 255.
long library_part(std::string_view part);
// Whether a leading zero makes the library read another number than the
// one written (01 to 07 and 00 read the same either way).
bool reads_otherwise(std::string_view part);

// The whole quad as the library reads it; false when it reads no address.
bool library_value(const Quad& quad, std::uint32_t& value);

inline constexpr std::uint32_t limited_broadcast = 0xFFFFFFFF; // 255.255.255.255

constexpr bool is_multicast(std::uint32_t address)
{
    return address >> 28 == 0xE; // 224.0.0.0/4
}

constexpr bool is_loopback(std::uint32_t address)
{
    return address >> 24 == 127; // 127.0.0.0/8
}

constexpr bool is_contiguous(std::uint32_t mask)
{
    const std::uint32_t hosts = ~mask;
    return (hosts & (hosts + 1)) == 0;
}

// The mask an address keeps when ifconfig gives it none the kernel takes:
// its class's (A /8, B /16, C /24; /32 for 240.0.0.0/4, /0 for 0.0.0.0 and
// 255.255.255.255). A multicast address the kernel refuses altogether.
std::uint32_t class_mask(std::uint32_t address);
