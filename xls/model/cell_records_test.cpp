/*
 * Unit tests for the RK number form in both directions, the expansion and packing of COLINFO
 * records, and the built-in number format codes with their locale variants. Each RK the encoder
 * picks is checked for a bit-exact round trip.
 */
#include "xls/model/cell_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "cells/numfmt/builtin_formats.h"
#include "core/error.h"
#include "xls/biff/record_ids.h"
#include "xls/model/col_info.h"

namespace xls {
namespace {

using Bytes = std::vector<uint8_t>;

// The low two bits of an RK select its form. When bit 1 is set, the upper 30 bits are a signed
// integer (0x6 reads as 1); otherwise they are the top of a double (0x3FF00000 reads as 1). Bit 0
// divides the result by 100, so 0x7 reads as 0.01.
TEST(RK, DecodesEachForm) {
  struct {
    uint32_t rk;
    double value;
  } cases[] = {
      {0x00000006, 1},          {0x00000007, 0.01}, {0xFFFFFFFE, -1},
      {0x3FF00000, 1},          {0x3FE00000, 0.5},  {0x405EC001, 1.23},
      {0x1D6F3456, 123456789},  {0x80000000, -0.0}, {0x7FFFFFFE, 536870911},
      {0x80000002, -536870912},
  };
  for (const auto& c : cases) {
    // Values are compared as bit patterns so that -0.0 is told apart from 0.
    EXPECT_EQ(std::bit_cast<uint64_t>(cells::RKToDouble(c.rk)), std::bit_cast<uint64_t>(c.value))
        << std::hex << c.rk;
  }
}

// The double form is chosen whenever it reads back exactly, which is why 1 encodes as 0x3FF00000
// and not as the integer form 0x6. A value that fits neither form, such as 0.1 + 0.2, yields
// nothing.
TEST(RK, EncodesTheDoubleFormBeforeTheIntegerForm) {
  struct {
    double value;
    std::optional<uint32_t> rk;
  } cases[] = {
      {1, 0x3FF00000},
      {0.5, 0x3FE00000},
      {1.23, 0x405EC001},
      {123456789, 0x1D6F3456},
      {-1, 0xBFF00000},
      {536870911, 0x7FFFFFFE},
      {0.1 + 0.2, std::nullopt},
      {0.1, 0x40240001},      // 10.0 in the double form, divided by 100
      {1e308, std::nullopt},  // x 100 overflows: must stay a NUMBER
      {std::numeric_limits<double>::denorm_min(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cells::DoubleToRK(c.value), c.rk) << c.value;
}

// Every RK the encoder chooses reads back as the very same double; checked
// over integers, cents, random bit patterns and the neighbours of cents,
// where x * 100 rounds to a whole number that is not exactly 100 x.
TEST(RK, ChosenFormsReadBackBitExactly) {
  // A fixed seed keeps the sampled values the same on every run.
  std::mt19937_64 random(12);
  std::vector<double> values = {-0.0, 0.0, 1e308, -1e308, 5e-324, 2.2250738585072014e-308};
  for (int i = 0; i < 200000; ++i) {
    // 1073741824 is 2^30, so the hundredfold value covers the 30-bit signed integer range, from
    // -536870912 to 536870911.
    const int64_t hundredfold = static_cast<int64_t>(random() % 1073741824) - 536870912;
    const double cents = static_cast<double>(hundredfold) / 100;
    values.push_back(cents);
    values.push_back(std::nextafter(cents, 1e300));
    values.push_back(std::nextafter(cents, -1e300));
    // Random bit patterns also reach NaNs, infinities and subnormals. Only values the encoder
    // accepts are checked.
    values.push_back(std::bit_cast<double>(random()));
    values.push_back(static_cast<double>(static_cast<int32_t>(random())));
  }
  for (double v : values) {
    if (std::optional<uint32_t> rk = cells::DoubleToRK(v)) {
      ASSERT_EQ(std::bit_cast<uint64_t>(cells::RKToDouble(*rk)), std::bit_cast<uint64_t>(v)) << v;
    }
  }
}

// After the two records, columns 1-3 have width 3000 and column 2 is also hidden. The third record
// starts at 254 and is cut off at 255, giving five entries in all.
TEST(ColInfo, ExpandsPerColumnAndPacksEqualNeighboursIntoOneRecord) {
  TColInfoList list;
  // columns 1-3 width 3000, then column 2 overridden hidden
  list.AddRecord(TBaseRecord(rid::ColInfo, {1, 0, 3, 0, 0xB8, 0x0B, 15, 0, 0, 0, 0, 0}));
  list.AddRecord(TBaseRecord(rid::ColInfo, {2, 0, 2, 0, 0xB8, 0x0B, 15, 0, 1, 0, 0, 0}));
  // a record reaching to column 256 keeps columns up to 255
  list.AddRecord(TBaseRecord(rid::ColInfo, {254, 0, 0, 1, 0, 1, 15, 0, 0, 0, 0, 0}));
  ASSERT_EQ(list.Items().size(), 5u);
  EXPECT_TRUE(list.Find(2)->Hidden());
  EXPECT_EQ(list.Find(255)->Width, 256);
  EXPECT_EQ(list.Find(0), nullptr);

  Bytes out;
  TRecordWriter writer([&](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  list.SaveToStream(writer);
  writer.Flush();
  EXPECT_EQ(static_cast<int64_t>(out.size()), list.TotalSize());
  // Four runs of 16 bytes each, a 4-byte header plus 12 data bytes. Column 2's hidden flag splits
  // columns 1-3 into three runs, and 254-255 stay together.
  ASSERT_EQ(out.size(), 4u * 16);  // 1, 2, 3, 254-255
  // The last 16 bytes are the run for columns 254-255: the record header followed by its fields.
  EXPECT_EQ(Bytes(out.begin() + 48, out.end()),
            (Bytes{0x7D, 0, 12, 0, 254, 0, 255, 0, 0, 1, 15, 0, 0, 0, 0, 0}));

  // A 4-byte COLINFO is shorter than the 10 bytes its fields need, so it is refused.
  EXPECT_THROW(list.AddRecord(TBaseRecord(rid::ColInfo, {1, 0, 3, 0})), core::EVarnelError);
}

// The codes of ECMA-376 Part 1's built-in list, its Japanese ids, and the yen
// formats a Japanese spreadsheet fills in for 5-8 and 41-44.
TEST(BuiltinFormats, FollowTheTableAndTheLocaleShortDate) {
  struct {
    int id;
    std::u16string code;
  } cases[] = {
      {0, u""},
      {1, u"0"},
      {4, u"#,##0.00"},
      {5, u"\"¥\"#,##0;\"¥\"\\-#,##0"},
      {8, u"\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00"},
      {12, u"# ?/?"},
      {13, u"# ?\?/?\?"},
      {14, u"YYYY/mm/dd"},
      {15, u"d-mmm-yy"},
      {20, u"h:mm"},
      {21, u"h:mm:ss"},
      {22, u"YYYY/mm/dd hh:mm"},
      {23, u""},
      {27, u"[$-411]ge.m.d"},
      {28, u"[$-411]ggge\"年\"m\"月\"d\"日\""},
      {30, u"m/d/yy"},
      {31, u"yyyy\"年\"m\"月\"d\"日\""},
      {32, u"h\"時\"mm\"分\""},
      {33, u"h\"時\"mm\"分\"ss\"秒\""},
      {34, u"yyyy\"年\"m\"月\""},
      {35, u"m\"月\"d\"日\""},
      {36, u"[$-411]ge.m.d"},
      {38, u"#,##0 ;[Red](#,##0)"},
      {41, u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
      {44, u"_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ "},
      {47, u"mm:ss.0"},
      {49, u"@"},
      {50, u"[$-411]ge.m.d"},
      {52, u"yyyy\"年\"m\"月\""},
      {56, u"m\"月\"d\"日\""},
      {58, u"[$-411]ggge\"年\"m\"月\"d\"日\""},
      {59, u""},
      {200, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(cells::BuiltinFormat(c.id), c.code) << c.id;
  // With the US English locale, format 5 takes a dollar form in place of the yen one.
  EXPECT_EQ(cells::BuiltinFormat(5, cells::UsEnglishLocale()), u"\"$\"#,##0_);\\(\"$\"#,##0\\)");

  cells::TLocaleSettings us = cells::UsEnglishLocale();
  // Format 14 and the date part of 22 follow the locale's short date and its separators.
  EXPECT_EQ(cells::BuiltinFormat(14, us), u"mm/dd/YYYY");
  us.ShortDateFormat = u"dd.MM.yyyy";
  us.DateSeparator = u'.';
  us.TimeSeparator = u'.';
  EXPECT_EQ(cells::BuiltinFormat(22, us), u"dd.mm.YYYY hh.mm");
  us.ShortDateFormat = u"ggg";
  // A short date of "ggg" cannot be used, so 14 and 22 fall back to the US date and time forms.
  EXPECT_EQ(cells::BuiltinFormat(14, us), u"mm/dd/YYYY");
  EXPECT_EQ(cells::BuiltinFormat(22, us), u"mm/dd/YYYY hh:mm");
}

}  // namespace
}  // namespace xls
