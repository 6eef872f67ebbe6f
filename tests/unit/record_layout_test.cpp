// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstring>

#include "settings/import_entries.h"
#include "settings/record_fields.h"

namespace {

// Pins the byte layout of the settings record and the word tables beside it, which have to agree
// with what the player application stores. One test walks the field table and tries every listed
// code; the others use offsets and values written out by hand, so a table that is wrong but
// consistent with itself still fails. The order of the import entries is checked in the same way.
// Each test that needs a record makes its own, so they share no state.
TEST(RecordLayout, every_code_round_trips_little_endian_at_its_offset_and_touches_nothing_else)
{
    for (const FieldLayout& field_layout : record_fields) {
        // The field's number is its position in the table, so record_fields must be in the order
        // of the Field enum.
        const auto field = static_cast<Field>(&field_layout - record_fields.data());
        for (const CodeWord& code : field_layout.codes) {
            PlayerSettings settings;
            // A non-zero fill shows up stray writes, even those of zeros.
            settings.bytes.fill(0xA5);
            const PlayerSettings before = settings;
            write_code(settings, field, code.code);
            EXPECT_EQ(read_code(settings, field), code.code) << field_layout.name << " " << code.word;
            for (std::size_t i = 0; i < SETTINGS_RECORD_SIZE; ++i) {
                const bool inside = i >= field_layout.offset && i < field_layout.offset + field_layout.room;
                // For a four-byte field at 2928, byte 2929 gets a shift of 8, so code 171 expects
                // 0xAB and then 0. Before the offset the subtraction wraps, but the shift is used
                // only inside the field.
                const std::size_t shift = 8 * (i - field_layout.offset);
                const auto expected = inside ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(code.code) >> shift)
                                             : before.bytes[i];
                ASSERT_EQ(settings.bytes[i], expected) << field_layout.name << " byte " << i;
            }
            // Code 186 has two words, XML and LayoutXML. Both are accepted as input, but the way
            // back gives XML.
            EXPECT_EQ(word_for_code(field, code.code), field == Field::MultipleDisplay && code.code == 186 ? "XML" : code.word);
            EXPECT_EQ(code_for_word(field, code.word), code.code);
        }
    }
}

// Bytes laid down by hand, as the player application stores them.
TEST(RecordLayout, reads_fields_of_every_width_from_raw_bytes)
{
    PlayerSettings settings;
    const std::uint8_t network[] = {171, 0, 0, 0};
    // Low byte first: 0x03 * 256 + 0x3F = 831.
    const std::uint8_t autoplay[] = {0x3F, 0x03};
    std::memcpy(&settings.bytes[2928], network, sizeof network);
    std::memcpy(&settings.bytes[2908], autoplay, sizeof autoplay);
    settings.bytes[1812] = 164;
    settings.bytes[3144] = 0xFF;
    // 13 characters and the terminator, which ends the text when it is read.
    std::memcpy(&settings.bytes[1748], "198.51.100.53", 14);
    EXPECT_EQ(read_code(settings, Field::RJ45Enable), 171);
    EXPECT_EQ(read_code(settings, Field::AutoPlay), 831);
    EXPECT_EQ(read_code(settings, Field::DHCP), 164);
    EXPECT_EQ(read_code(settings, Field::Log_Del), 255); // u8 fields read unsigned
    EXPECT_EQ(read_text(settings, Field::DNS), "198.51.100.53");
}

TEST(RecordLayout, the_odd_codes_of_the_player_application_hold)
{
    EXPECT_EQ(code_for_word(Field::LockRemote, "On"), 72);
    EXPECT_EQ(code_for_word(Field::LockRemote, "Off"), 71);
    EXPECT_EQ(code_for_word(Field::PlayButton, "RepeatSelect"), 157);
    EXPECT_EQ(code_for_word(Field::PlayButton, "All"), 159);
    EXPECT_EQ(code_for_word(Field::MultipleDisplay, "XML"), 186);
    EXPECT_EQ(code_for_word(Field::MultipleDisplay, "LayoutXML"), 186);
    // -1 means that the field does not know the word: VGA is a word of activeVideoOutput, not of
    // the field called VGA.
    EXPECT_EQ(code_for_word(Field::VGA, "VGA"), -1);
    EXPECT_EQ(code_for_word(Field::DHCP, "on"), -1); // case-sensitive
    EXPECT_EQ(code_for_word(Field::activeVideoOutput, "VGA"), 307);
}

TEST(RecordLayout, text_fields_stay_inside_their_room)
{
    PlayerSettings settings;
    settings.bytes.fill('x');
    // No terminator anywhere: the last field reads as its whole room and no further.
    EXPECT_EQ(read_text(settings, Field::DeviceName).size(), 18u);
    EXPECT_EQ(read_text(settings, Field::FTP_Server_Port).size(), 6u);

    EXPECT_TRUE(write_text(settings, Field::FTP_Server_Port, "12345")); // 5 + terminator = room
    EXPECT_EQ(read_text(settings, Field::FTP_Server_Port), "12345");
    EXPECT_EQ(settings.bytes[1820], 'x');
    // Six characters need seven bytes with the terminator. The text is refused whole, not cut, and
    // the old one stays.
    EXPECT_FALSE(write_text(settings, Field::FTP_Server_Port, "123456"));
    EXPECT_EQ(read_text(settings, Field::FTP_Server_Port), "12345");

    // A shorter text keeps the rest of the room as the player left it.
    EXPECT_TRUE(write_text(settings, Field::DNS, "a"));
    // The terminator lands right after the one letter; the byte after it keeps the old fill, so a
    // record can hold remains of a longer text.
    EXPECT_EQ(settings.bytes[1748 + 1], 0);
    EXPECT_EQ(settings.bytes[1748 + 2], 'x');
}

TEST(ImportEntries, positions_follow_the_file_order_of_the_settings_text)
{
    EXPECT_EQ(import_entries[0].key, "[NETWORK]");
    EXPECT_EQ(import_entries[3].key, "[Mask]");
    EXPECT_EQ(import_entries[34].key, "[Output]");
    EXPECT_EQ(import_entries[53].key, "[Log_Del]");
    // Skipped entries still take up a position; without these two, [DeviceName] would move from 56
    // to 54.
    EXPECT_EQ(import_entries[54].kind, EntryKind::skipped);
    EXPECT_EQ(import_entries[55].kind, EntryKind::skipped);
    EXPECT_EQ(import_entries[56].key, "[DeviceName]");
    EXPECT_EQ(import_entries[58].key, "[RssAddress]");
}

} // namespace
