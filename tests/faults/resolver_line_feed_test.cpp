// SPDX-License-Identifier: Apache-2.0
// A DNS field that the player application stored with a line feed must not
// add lines to /etc/resolv.conf: the name server ends at the line feed.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "recording_system.h"
#include "network/resolver_file.h"
#include "run_state.h"
#include "settings/record_fields.h"

namespace {

struct StoredDns {
    const char* name;
    const char* dns;
    const char* written; // the name server line's value
};

constexpr std::array<StoredDns, 4> stored_dns = {{
    {"plain_address", "198.51.100.53", "198.51.100.53"},
    {"line_feed_then_more_lines", "198.51.100.53\nnameserver 203.0.113.66\noptions debug", "198.51.100.53"},
    {"line_feed_first", "\nnameserver 203.0.113.66", ""},
    {"trailing_line_feed", "198.51.100.53\n", "198.51.100.53"},
}};

class ResolverLineFeed : public testing::TestWithParam<StoredDns> {};

TEST_P(ResolverLineFeed, writes_the_name_server_up_to_the_first_line_feed_in_four_lines)
{
    RecordingSystem system;
    RunState state;
    ASSERT_TRUE(write_text(state.m_settings, Field::DNS, GetParam().dns));
    write_resolver_file(state, system);
    EXPECT_EQ(system.file(DevicePath::resolver_file),
              std::string("domain ") + TEST_SEARCH_DOMAIN + "\nnameserver " + GetParam().written +
                  "\nnameserver " TEST_FALLBACK_DNS_1 "\nnameserver " TEST_FALLBACK_DNS_2 "\n");
}

INSTANTIATE_TEST_SUITE_P(StoredDns, ResolverLineFeed, testing::ValuesIn(stored_dns),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
