// SPDX-License-Identifier: Apache-2.0
// The settings core's one-click repairs: an entry that lost or gained a
// token is written again in its place, keeping the value the file surely
// carried, so that every entry after it reaches the player again.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ostream>
#include <span>
#include <string>

#include "companion_fixtures.h"
#include "settings_core/bytes_in_memory.h"
#include "settings_core/repair.h"
#include "settings/record_fields.h"

namespace {

// The file repaired at the first position whose key is off, or "" when no
// repair is offered there.
std::string repaired(const std::string& text, const PlayerSettings& record)
{
    Replay replay;
    replay.before = record;
    if (!replay_settings_bytes(bytes_of(text), replay))
        return "(unreadable)";
    for (std::size_t position = 0; position < import_entry_count; ++position) {
        std::size_t count = 0;
        if (repair_at(replay, position, count) == ClearRepair::none)
            continue;
        char* out_text = nullptr;
        std::size_t length = 0;
        std::FILE* out = open_memstream(&out_text, &length);
        const bool written = write_repaired_text(out, bytes_of(text), replay, position, record);
        std::fclose(out);
        std::string result(out_text, length);
        std::free(out_text);
        return written ? result : "(not written)";
    }
    return "";
}

// The full file with one entry replaced; an empty value or remark leaves
// the entry a token short.
std::string text_with(const std::string& key, const TextEntry& entry)
{
    std::vector<TextEntry> entries = full_entries();
    entries.at(position_of(key) - 1) = entry;
    std::string text;
    for (const TextEntry& each : entries) {
        text += each.key;
        for (const std::string* word : {&each.value, &each.remark})
            if (!word->empty())
                text += " " + *word;
        text += "\n";
    }
    return text;
}

PlayerSettings applied(const std::string& text, PlayerSettings record)
{
    apply_settings_bytes(bytes_of(text), record);
    return record;
}

struct TokenRepair {
    const char* name;
    std::string (*text)();
    const char* entry; // the entry written again, as it appears in the repaired file
    // The record the file is repaired for; the player then holds the full
    // record renamed.
    PlayerSettings (*record)() = full_record;
};

void PrintTo(const TokenRepair& row, std::ostream* out)
{
    *out << row.name;
}

// Each file also changes [DeviceName] after the broken entry, a change the
// repair must carry to the player.
const std::array token_repairs = {
    TokenRepair{"value_missing_gets_the_record_value",
                [] { return text_with("[Gateway]", {"[Gateway]", "", "text:at-most-63-characters"}); },
                "[Gateway]                  198.51.100.1    text:at-most-63-characters"},
    TokenRepair{"remark_missing_keeps_the_value",
                [] { return text_without_remark("[FTP_Server_ID]"); },
                "[FTP_Server_ID]            ftpuser         text:at-most-31-characters"},
    TokenRepair{"remark_with_a_blank_keeps_the_value",
                [] { return text_with("[IPAddress]", {"[IPAddress]", "198.51.100.20", "text:at-most-63-characters x"}); },
                "[IPAddress]                198.51.100.20   text:at-most-63-characters"},
    TokenRepair{"choice_with_a_blank_keeps_its_word",
                [] { return text_with_value("[TVStandard]", "PAL extra"); },
                "[TVStandard]               PAL             NTSC/PAL"},
    TokenRepair{"left_out_entry_without_its_remark_stays_left_out",
                [] { return text_with("[Mask]", {"#[Mask]", "-", ""}); },
                "#[Mask]                    -               left-out-by-export"},
    TokenRepair{"choice_without_remark_keeps_its_word_over_the_record",
                [] { return text_without_remark("[DHCP]"); },
                "[DHCP]                     Off             On/Off",
                [] { return applied(text_with_value("[DHCP]", "On"), full_record()); }},
};

class TokenRepairs : public testing::TestWithParam<TokenRepair> {};

TEST_P(TokenRepairs, write_the_entry_again_and_every_later_entry_reaches_the_player)
{
    const TokenRepair& row = GetParam();
    std::string broken = row.text();
    const std::string renamed = "Foyer-Screen";
    broken.replace(broken.find("Lobby-West"), 10, renamed);
    const std::string result = repaired(broken, row.record());
    ASSERT_NE(result.find(row.entry), std::string::npos) << result;
    const PlayerSettings after = applied(result, row.record());
    EXPECT_EQ(read_text(after, Field::DeviceName), renamed);
    PlayerSettings expected = full_record();
    write_text(expected, Field::DeviceName, renamed);
    EXPECT_EQ(after.bytes, expected.bytes) << result;
}

INSTANTIATE_TEST_SUITE_P(Repair, TokenRepairs, testing::ValuesIn(token_repairs),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Repair, drops_every_byte_order_mark_before_the_first_key)
{
    EXPECT_EQ(repaired("\xEF\xBB\xBF\xEF\xBB\xBF" + full_text(), full_record()), full_text());
}

// Dropping such a mark would drop the token, and every entry after it
// would move off its place.
TEST(Repair, is_not_offered_for_a_byte_order_mark_that_stands_where_the_first_key_is_missing)
{
    const std::string text = "\xEF\xBB\xBF " + full_text().substr(std::string("[NETWORK]").size());
    EXPECT_EQ(repaired(text, full_record()), "");
}

TEST(Repair, is_not_offered_for_a_misspelt_key_or_an_extra_entry)
{
    EXPECT_EQ(repaired(text_with_key("[DHCP]", "[Dhcp]"), full_record()), "");
    EXPECT_EQ(repaired(text_with_entry_before("[TimeZone_Min]", {"[Volume]", "11", "max"}), full_record()), "");
}

// A text value followed by an extra word may be a value with a blank, and a
// lone word that export writes as another key's remark may be the value: the
// file cannot tell, and the technician decides.
TEST(Repair, is_not_offered_where_the_file_cannot_tell_a_value_from_a_remark)
{
    EXPECT_EQ(repaired(text_with_value("[IPAddress]", "198.51.100.9 extra"), full_record()), "");
    EXPECT_EQ(repaired(text_with("[WiFi_SSID]", {"[WiFi_SSID]", "On/Off", ""}), full_record()), "");
    PlayerSettings expected = full_record();
    write_text(expected, Field::NTP_Server, "text:at-most-31-characters");
    EXPECT_EQ(applied(text_with("[NTP_Server]", {"[NTP_Server]", "text:at-most-31-characters", ""}), full_record()).bytes,
              expected.bytes)
        << "the player takes it as the value";
    EXPECT_EQ(repaired(text_with("[NTP_Server]", {"[NTP_Server]", "text:at-most-31-characters", ""}), full_record()), "");
}

// The last entry's lost value is no misalignment, but the player would take
// its remark for an address: written again with the record's.
TEST(Repair, writes_a_lost_last_value_again_from_the_record)
{
    const std::string text = full_text().substr(0, full_text().find("[RssAddress]")) +
                             "[RssAddress] text:at-most-63-characters\n";
    const std::string result = repaired(text, full_record());
    EXPECT_NE(result.find("[RssAddress]               http://203.0.113.9/feed.xml text:at-most-63-characters"),
              std::string::npos)
        << result;
    EXPECT_EQ(applied(result, full_record()).bytes, full_record().bytes);
}

// The player reads a key up to its first zero byte, but counts every byte
// against its key slot of 31: "[DHCP]" with a zero byte and a few more is
// still [DHCP]'s key, with 30 more it is no key at all. For every entry
// whose key carries such a tail (none, and every length that ends the key's
// bytes on either side of the slot's end and of the longest whole token),
// after an entry that lost its remark: that entry is written again exactly
// where the player finds the key after it, and then every entry reaches the
// player.
TEST(Repair, finds_a_key_holding_a_zero_byte_only_where_the_player_does)
{
    const std::vector<TextEntry> entries = full_entries();
    constexpr std::size_t key_slot = sizeof(EntrySlots{}.key.text) - 1;
    constexpr std::size_t longest_whole = sizeof(EntrySlots{}.remark.text) - 1;
    const auto with_tail = [](const std::string& text, const std::string& key, std::size_t tail) {
        const std::size_t at = text.find("\n" + key + " ") + 1;
        return text.substr(0, at) + key + std::string(1, '\0') + std::string(tail, 'x') + text.substr(at + key.size());
    };
    for (std::size_t position = 1; position < import_entry_count; ++position) {
        if (import_entries[position - 1].kind == EntryKind::skipped || import_entries[position].kind == EntryKind::skipped)
            continue;
        const std::string& key = entries.at(position).key;
        for (const std::size_t bytes : {key.size() + 1, key_slot - 1, key_slot, key_slot + 1, key_slot + 2,
                                        longest_whole, longest_whole + 1}) {
            if (bytes <= key.size())
                continue;
            const std::size_t tail = bytes - key.size() - 1;
            const bool key_fits = bytes <= key_slot;
            SCOPED_TRACE(key + " with a zero byte and " + std::to_string(tail) + " more");
            Replay replay;
            replay.before = full_record();
            ASSERT_TRUE(replay_settings_bytes(bytes_of(with_tail(full_text(), key, tail)), replay));
            ASSERT_EQ(replay.positions[position].verdict != Verdict::key_mismatch, key_fits) << "the player's rule";

            const std::string broken = with_tail(text_without_remark(entries.at(position - 1).key), key, tail);
            const std::string result = repaired(broken, full_record());
            if (!key_fits) {
                EXPECT_EQ(result, "");
                continue;
            }
            ASSERT_NE(result, "");
            EXPECT_EQ(applied(result, full_record()).bytes, full_record().bytes);
        }
    }
}

// A line written twice with one value is written once; with two values,
// the file cannot tell which was meant.
TEST(Repair, drops_a_line_written_twice_only_when_both_carry_one_value)
{
    const std::string twice = text_with_entry_before("[Gateway]", {"[Mask]", "255.255.255.0", "mask"});
    EXPECT_EQ(repaired(twice, full_record()), full_text());
    EXPECT_EQ(repaired(text_with_entry_before("[Gateway]", {"[Mask]", "255.255.0.0", "mask"}), full_record()), "");
}

} // namespace
