// SPDX-License-Identifier: Apache-2.0
#include "smartcmd/identify.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Page = std::array<std::uint8_t, kSmartDataSize>;

// Stores text as ATA does: padded with blanks to the field's length, the first
// character of each pair in the high (second) byte of its word.
void PutAtaText(Page& page, std::size_t offset, std::size_t length, std::string text) {
  text.resize(length, ' ');
  for (std::size_t i = 0; i < length; i += 2) {
    page[offset + i] = static_cast<std::uint8_t>(text[i + 1]);
    page[offset + i + 1] = static_cast<std::uint8_t>(text[i]);
  }
}

TEST(ReadIdentifyStrings, TakesPairSwappedFieldsAndTrimsOnlyTrailingBlanks) {
  struct Case {
    const char* name;
    std::string model, serial, firmware;  // as the disk holds them, before padding
    std::string wantModel, wantSerial, wantFirmware;
  };
  const Case cases[] = {
      {"nine characters then blanks", "DISK-1234", "S1", "FW1", "DISK-1234", "S1", "FW1"},
      {"all-blank serial", "M", "", "1", "M", "", "1"},
      {"leading blanks kept", "M", "   WD-77", "  3.0", "M", "   WD-77", "  3.0"},
      {"odd length keeps its last character", "ABC", "12345", "X", "ABC", "12345", "X"},
      {"full-width fields", std::string(40, 'm'), std::string(20, 's'), std::string(8, 'f'),
       std::string(40, 'm'), std::string(20, 's'), std::string(8, 'f')},
  };
  for (const Case& c : cases) {
    Page page{};
    PutAtaText(page, 54, 40, c.model);
    PutAtaText(page, 20, 20, c.serial);
    PutAtaText(page, 46, 8, c.firmware);
    const IdentifyStrings got = ReadIdentifyStrings(page);
    EXPECT_EQ(got.model, c.wantModel) << c.name;
    EXPECT_EQ(got.serial, c.wantSerial) << c.name;
    EXPECT_EQ(got.firmware, c.wantFirmware) << c.name;
  }
}

TEST(ReadIdentifyStrings, ReadsTheRawWordOrderOfARealPage) {
  Page page{};
  const std::uint8_t model[] = {'I', 'D', 'K', 'S', ' ', '1'};  // "DISK1 " in ATA order
  std::fill_n(page.begin() + 54, 40, ' ');
  std::copy(std::begin(model), std::end(model), page.begin() + 54);
  std::fill_n(page.begin() + 20, 20, ' ');
  std::fill_n(page.begin() + 46, 8, ' ');
  EXPECT_EQ(ReadIdentifyStrings(page).model, "DISK1");
}

TEST(ReadIdentifyStrings, ZeroBytesAreCharactersAndAreNotTrimmed) {
  Page page{};  // every field all zero
  PutAtaText(page, 46, 8, "1.0");
  page[46 + 4] = 0;  // "1.0 " then zeros instead of the last blanks
  page[46 + 5] = 0;
  page[46 + 6] = 0;
  page[46 + 7] = 0;
  const IdentifyStrings got = ReadIdentifyStrings(page);
  EXPECT_EQ(got.firmware, std::string("1.0 \0\0\0\0", 8));
  EXPECT_EQ(got.model, std::string(40, '\0'));
}

// A SMART page with attribute ids and low raw bytes at the given entries (0-based).
Page SmartPage(std::initializer_list<std::pair<std::size_t, std::pair<std::uint8_t, std::uint8_t>>> entries) {
  Page page{};
  page[0] = 0x10;  // data structure revision
  for (const auto& [entry, attr] : entries) {
    page[2 + entry * 12] = attr.first;
    page[2 + entry * 12 + 5] = attr.second;
    page[2 + entry * 12 + 6] = 0x7F;  // higher raw bytes are ignored
  }
  return page;
}

TEST(FindTemperature, ReadsTheLowRawByteOfTheFirstEntry194Else190AsSigned) {
  struct Case {
    const char* name;
    Page page;
    std::optional<std::int32_t> want;
  };
  const Case cases[] = {
      {"fifth entry, 2E", SmartPage({{0, {9, 1}}, {4, {194, 0x2E}}}), 46},
      {"raw byte F6 is negative", SmartPage({{4, {194, 0xF6}}}), -10},
      {"raw byte 80", SmartPage({{0, {194, 0x80}}}), -128},
      {"only in entry 35, past the table", SmartPage({{0, {9, 1}}, {34, {194, 40}}}), 40},
      {"last of the 42 entries", SmartPage({{41, {194, 33}}}), 33},
      {"first of two wins", SmartPage({{2, {194, 30}}, {3, {194, 50}}}), 30},
      {"190 alone", SmartPage({{0, {9, 1}}, {1, {190, 31}}}), 31},
      {"190 alone, negative", SmartPage({{6, {190, 0xFB}}}), -5},
      {"194 wins over an earlier 190", SmartPage({{0, {190, 31}}, {5, {194, 44}}}), 44},
      {"190 past the table", SmartPage({{38, {190, 29}}}), 29},
      {"neither", SmartPage({{0, {9, 1}}, {1, {191, 40}}, {2, {195, 3}}}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FindTemperature(c.page), c.want) << c.name;
}

TEST(FindTemperature, LooksOnlyAtEntryStarts) {
  Page page{};
  page[2 + 5] = 194;        // a raw byte, not an id
  page[2 + 12 + 5] = 190;   // the same for the second id
  page[2 + 42 * 12] = 194;  // just past the 42 entries (byte 506)
  page[2 + 42 * 12 + 5] = 40;
  EXPECT_EQ(FindTemperature(page), std::nullopt);
}

}  // namespace
