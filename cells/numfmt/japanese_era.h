// The Japanese eras that dates in spreadsheets are shown in ("ggge年"): each
// era's first day in the Gregorian calendar, its letter and its name. An era
// year counts calendar years: the year an era starts is its year 1.
#pragma once

#include <string_view>

namespace cells {

struct TJapaneseEra {
  int Year, Month, Day;  // first day
  std::u16string_view Letter, Name;
};

inline constexpr TJapaneseEra JapaneseEras[] = {
    {1868, 1, 25, u"M", u"明治"}, {1912, 7, 30, u"T", u"大正"}, {1926, 12, 25, u"S", u"昭和"},
    {1989, 1, 8, u"H", u"平成"},  {2019, 5, 1, u"R", u"令和"},
};

// The era of a date; dates before the first era count as its own.
inline const TJapaneseEra& JapaneseEraOf(int year, int month, int day) {
  const TJapaneseEra* era = &JapaneseEras[0];
  for (const TJapaneseEra& e : JapaneseEras)
    if (year > e.Year ||
        (year == e.Year && (month > e.Month || (month == e.Month && day >= e.Day))))
      era = &e;
  return *era;
}

}  // namespace cells
