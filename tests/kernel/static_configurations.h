// SPDX-License-Identifier: Apache-2.0
// Static address settings drawn at random from classes of values: ordinary
// hosts, the subnet's network and broadcast addresses, multicast, reserved,
// loopback and "this network" addresses, masks of every length and with
// holes, gateways on every side of the subnet, and numbers written with a
// leading zero or above 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>

struct StaticConfiguration {
    std::size_t kind = 0; // its class, an index into configuration_classes()
    bool wired = true;    // eth0; otherwise rausb0
    std::string address;
    std::string mask;
    std::string gateway;
};

using Random = std::mt19937_64;

struct ConfigurationClass {
    const char* name;
    StaticConfiguration (*make)(Random& random);
};

std::span<const ConfigurationClass> configuration_classes();

// Configuration number `index` of a set: the classes take turns.
StaticConfiguration make_configuration(std::size_t index, Random& random);

// A dotted quad as written: four decimal numbers from 0 to 255 (leading
// zeros read as decimal). False for anything else.
bool read_written_quad(const std::string& text, std::uint32_t& value);

std::uint32_t mask_of_prefix(int prefix);
bool is_contiguous_mask(std::uint32_t mask);
