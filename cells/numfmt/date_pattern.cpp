/*
 * Parses a date and time format once into a flat list of tokens, then renders date numbers through
 * them. The constructor turns each run of the same letter into one token, claims AM/PM and
 * fraction-of-second forms, and ends with MarkMinutes, which turns month tokens next to hours or
 * seconds into minutes. Render checks the value's sign and count, TParts::Decode splits the value
 * into calendar and clock fields, and RenderParts walks the tokens. RenderParts expands the
 * locale's own date and time formats as nested patterns, one level deep. The TwelveHour, Elapsed
 * and SubSecondDigits flags set while parsing steer both decoding and rendering.
 */
#include "cells/numfmt/date_pattern.h"

#include <cmath>

#include "cells/numfmt/char_classes.h"
#include "cells/numfmt/decimal_digits.h"
#include "cells/numfmt/japanese_era.h"

namespace cells {

namespace {

// Number of characters from `i` on that equal chars[i] in either case and are
// not literal.
size_t CountSame(const std::vector<TDatePattern::TPatternChar>& chars, size_t i) {
  // n starts at 1 because chars[i] itself is counted without a check; the caller has already ruled
  // out literal and elapsed characters there. Example: "yyMM" from 0 gives 2, stopping at the M,
  // while "mMm" gives 3.
  size_t n = 1;
  while (i + n < chars.size() && !chars[i + n].Literal && chars[i + n].ElapsedWidth == 0 &&
         UpperAscii(chars[i + n].Char) == UpperAscii(chars[i].Char))
    ++n;
  return n;
}

// Whether the characters from `i` spell `word` (upper-case ASCII) in either case.
bool Spells(const std::vector<TDatePattern::TPatternChar>& chars, size_t i,
            std::u16string_view word) {
  // A word that would run past the end fails, so "AM/" at the end of a pattern is not read as
  // "AM/PM". Every character of the word must be unquoted and not an elapsed bracket.
  if (i + word.size() > chars.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (chars[i + k].Literal || chars[i + k].ElapsedWidth ||
        UpperAscii(chars[i + k].Char) != word[k])
      return false;
  return true;
}

// Civil date of a day count from 1 January 1970 (proleptic Gregorian).
void CivilFromDays(long long z, int& year, int& month, int& day) {
  // Shifts the count so that day 0 is 1 March of year 0, which puts leap days at the end of each
  // year, then splits it into 400-year eras of 146097 days. The day of the era gives the year of
  // the era, then the day of the March-based year, then the month. Example: z = 0 becomes 719468,
  // era 4, doe 135080, yoe 369, doy 306, mp 10, so day 1, month 1, year 369 + 1600 + 1 = 1970.
  z += 719468;
  // Rounds toward minus infinity for negative counts, where plain division would round toward
  // zero.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to a March-based year that began in the previous civil year, so
  // they add one.
  year = int(yoe + era * 400 + (month <= 2));
}

// Day numbers of 1 January 0001 and 31 December 9999.
constexpr long long kFirstDay = -693593, kLastDay = 2958465;
constexpr long long kMillisecondsPerDay = 86'400'000;

// The names of the Japanese weekday tokens "aaa" and "aaaa", whatever locale
// the rest of the pattern uses.
const TLocaleSettings& JapaneseNames(const TLocaleSettings& fallback) {
  // When no such locale is found, the caller's locale supplies the names.
  const TLocaleSettings* japanese = FindLocale(0x0411);
  return japanese ? *japanese : fallback;
}

}  // namespace

// Calendar and clock fields of one date number, filled by Decode and read by RenderParts;
// DayOfWeek runs from 0 (Sunday) to 6.
struct TDatePattern::TParts {
  int Year, Month, Day, DayOfWeek, Hour, Minute, Second, Millisecond;
  // Splits a date number; the time of day is taken to the millisecond and
  // shows whole seconds, or is rounded to the `subSecondDigits` shown. Days
  // run on through negative numbers: -1.25 is 28 December 1899, 18:00. With
  // `serial1900`, days 0 to 60 are those of the spreadsheet calendar, which
  // holds a 0 January and a 29 February 1900. False out of range.
  bool Decode(double dateNumber, bool serial1900, int subSecondDigits) {
    // The test is a negated conjunction so that NaN, which fails both comparisons, is rejected as
    // well. The upper bound is the first day after kLastDay.
    if (!(dateNumber >= kFirstDay && dateNumber < kLastDay + 1)) return false;
    long long day = static_cast<long long>(std::floor(dateNumber));
    // The fraction is rounded to the nearest millisecond here. Seconds are later cut, not rounded,
    // when no fraction of a second shows. Example: 12:00:59.9996 gives 43 259 999.6 ms, which
    // rounds to 43 260 000 and shows as 12:01:00.
    long long ms = std::llround((dateNumber - day) * kMillisecondsPerDay);
    if (subSecondDigits > 0 && subSecondDigits < 3) {
      const long long unit = subSecondDigits == 1 ? 100 : 10;
      // Rounds half up to tenths or hundredths: 457 ms becomes 500 with one digit and 460 with
      // two. Three digits keep the millisecond as it is.
      ms = (ms + unit / 2) / unit * unit;
    }
    // Rounding can reach a full day. Example: 23:59:59.96 shown with one digit becomes 86 400 000
    // ms and moves to 0:00 of the next day, which may then lie past kLastDay.
    if (ms >= kMillisecondsPerDay) ms -= kMillisecondsPerDay, ++day;
    if (day > kLastDay) return false;
    // Serial days 1 to 59 fall one day off the civil count because of the 29 February 1900 that
    // the serial calendar holds, so they are set by hand. Day 0 is the 0 January, days 1 to 31 are
    // January, 32 to 59 are February from the 1st, and 60 is the 29th. From day 61 on, the civil
    // count agrees again: day 61 is 1 March 1900.
    if (serial1900 && day >= 0 && day <= 60) {
      Year = 1900, Month = day == 60 ? 2 : 1, Day = day == 60 ? 29 : int(day);
      if (day > 31 && day < 60) Month = 2, Day = int(day - 31);
    } else {
      // DayOf1970 moves the day from the date-number count to CivilFromDays's count from 1 January
      // 1970.
      CivilFromDays(day - DayOf1970, Year, Month, Day);
    }
    // Sunday is 0, so day 0 gives 6. The outer + 7 and % 7 keep negative days in 0..6, because %
    // keeps the sign of a negative operand: day -10 gives -4, then 3.
    DayOfWeek = int(((day + 6) % 7 + 7) % 7);  // day 0 was a Saturday
    // ms is below a full day after the carry above, so Hour stays in 0..23.
    Hour = int(ms / 3'600'000);
    Minute = int(ms / 60'000 % 60);
    Second = int(ms / 1000 % 60);
    Millisecond = int(ms % 1000);
    return true;
  }
};

TDatePattern::TDatePattern(const std::vector<TPatternChar>& chars, TDateOptions options)
    : Options(options) {
  // Appends one token: a and b fill Text, which only literals and A/P read, and width is stored as
  // Width.
  auto add = [&](TKind kind, char16_t a = 0, char16_t b = 0, int width = 0) {
    Tokens.push_back({kind, {a, b}, uint16_t(width)});
  };
  // Each case either advances i itself and continues, or breaks to the i += n at the bottom, which
  // skips the whole run of the letter. A new case must do one of the two.
  for (size_t i = 0; i < chars.size();) {
    const TPatternChar pc = chars[i];
    if (pc.Literal) {
      add(TKind::Literal, pc.Char);
      ++i;
      continue;
    }
    // An elapsed bracket already arrives as one character: its letter picks the unit and its width
    // the zero padding.
    if (pc.ElapsedWidth) {
      const char16_t unit = UpperAscii(pc.Char);
      add(unit == u'H'   ? TKind::ElapsedHours
          : unit == u'M' ? TKind::ElapsedMinutes
                         : TKind::ElapsedSeconds,
          0, 0, pc.ElapsedWidth);
      Elapsed = true;
      ++i;
      continue;
    }
    const size_t n = CountSame(chars, i);
    switch (UpperAscii(pc.Char)) {
      case u'A':
        // The longer spellings are tried first. A/P keeps its letters as written, so "a/p" shows a
        // lower-case a or p.
        if (Spells(chars, i, u"AM/PM")) {
          add(TKind::Designator), i += 5, TwelveHour = true;
        } else if (Spells(chars, i, u"AMPM")) {
          add(TKind::Designator), i += 4, TwelveHour = true;
        } else if (Spells(chars, i, u"A/P")) {
          add(TKind::LetterAmPm, chars[i].Char, chars[i + 2].Char), i += 3, TwelveHour = true;
        } else if (n >= 3) {
          add(n == 3 ? TKind::JapaneseShortDayName : TKind::JapaneseLongDayName), i += n;
        } else {
          add(TKind::Literal, pc.Char), ++i;
        }
        continue;
      case u'D': {
        static constexpr TKind days[] = {TKind::Day,         TKind::Day2,      TKind::ShortDayName,
                                         TKind::LongDayName, TKind::ShortDate, TKind::LongDate};
        // The run length picks the entry, capped at the last one: "d" and "dd" are day numbers,
        // "ddd" and "dddd" are day names, "ddddd" is the locale's short date, and six or more give
        // its long date. Months below follow the same rule with five entries, where "mmmmm" and
        // longer give the initial.
        add(days[std::min<size_t>(n, 6) - 1]);
        break;
      }
      case u'M': {
        static constexpr TKind months[] = {TKind::Month, TKind::Month2, TKind::ShortMonthName,
                                           TKind::LongMonthName, TKind::MonthInitial};
        add(months[std::min<size_t>(n, 5) - 1]);
        break;
      }
      case u'Y':
        // Any run of three or more letters shows four digits, so "yyy" is Year4.
        add(n <= 2 ? TKind::Year2 : TKind::Year4);
        break;
      case u'G':
        // A width of 1 to 3 later picks the era letter, the first character of the era name, or
        // the whole name.
        add(TKind::Era, 0, 0, int(std::min<size_t>(n, 3)));
        break;
      case u'E':
        // A width of 1 or 2 is the zero padding of the era year.
        add(TKind::EraYear, 0, 0, int(std::min<size_t>(n, 2)));
        break;
      case u'H':
        // A run longer than two still shows two digits, so "hhh" is Hour2.
        add(n == 1 ? TKind::Hour : TKind::Hour2);
        break;
      case u'N':
        add(n == 1 ? TKind::Minute : TKind::Minute2);
        break;
      case u'S':
        add(n == 1 ? TKind::Second : TKind::Second2);
        break;
      case u'T':
        add(n == 1 ? TKind::ShortTime : TKind::LongTime);
        break;
      case u'C':
        add(TKind::DateAndTime);
        break;
      case u'.': {
        // Tenths, hundredths and thousandths of a second right after the seconds.
        size_t zeros = 0;
        // Counts the unquoted zeros that follow the point; a quoted or elapsed character ends the
        // run.
        while (i + 1 + zeros < chars.size() && !chars[i + 1 + zeros].Literal &&
               chars[i + 1 + zeros].ElapsedWidth == 0 && chars[i + 1 + zeros].Char == u'0')
          ++zeros;
        // Only a seconds token directly before the point makes it a fraction. In "h.00", or in "ss
        // .0" where a literal space comes first, the point stays literal.
        const bool afterSeconds = !Tokens.empty() && (Tokens.back().Kind == TKind::Second ||
                                                      Tokens.back().Kind == TKind::Second2 ||
                                                      Tokens.back().Kind == TKind::ElapsedSeconds);
        if (afterSeconds && zeros > 0) {
          // At most three digits show, but every zero of the run is consumed, so "ss.0000" shows
          // thousandths and no extra zero.
          const int digits = int(std::min<size_t>(zeros, 3));
          add(TKind::SubSecond, 0, 0, digits);
          // Decode rounds to the most digits that any fraction token shows.
          SubSecondDigits = std::max(SubSecondDigits, digits);
          i += 1 + zeros;
        } else {
          add(TKind::Literal, pc.Char), ++i;
        }
        continue;
      }
      case u'/':
        add(TKind::DateSeparator), ++i;
        continue;
      case u':':
        add(TKind::TimeSeparator), ++i;
        continue;
      // Claims 午前/午後 as one five-character token; otherwise 午 is literal text.
      case u'午':
        if (i + 4 < chars.size() && !chars[i + 1].Literal && chars[i + 1].Char == u'前' &&
            chars[i + 2].Char == u'/' && chars[i + 3].Char == u'午' && chars[i + 4].Char == u'後') {
          add(TKind::JapaneseDesignator), i += 5, TwelveHour = true;
          continue;
        }
        add(TKind::Literal, pc.Char), ++i;
        continue;
      default:
        add(TKind::Literal, pc.Char), ++i;
        continue;
    }
    i += n;
  }
  // Runs only after every token exists, because the meaning of a month token depends on the tokens
  // after it as well as before it.
  MarkMinutes();
}

// Looks past literals and separators on both sides of each "m" or "mm" token to the nearest other
// token; a missing neighbour counts as Literal, which matches no test. Example: "h:mm" and "mm:ss"
// give minutes, while "yyyy/mm/dd" keeps the month. Month names ("mmm" and longer) are never
// changed, and an ElapsedMinutes neighbour does not count.
void TDatePattern::MarkMinutes() {
  auto isBetween = [](TKind k) {
    return k == TKind::Literal || k == TKind::DateSeparator || k == TKind::TimeSeparator;
  };
  for (size_t i = 0; i < Tokens.size(); ++i) {
    TToken& t = Tokens[i];
    if (t.Kind != TKind::Month && t.Kind != TKind::Month2) continue;
    size_t before = i;
    while (before > 0 && isBetween(Tokens[before - 1].Kind)) --before;
    const TKind previous = before > 0 ? Tokens[before - 1].Kind : TKind::Literal;
    size_t after = i + 1;
    while (after < Tokens.size() && isBetween(Tokens[after].Kind)) ++after;
    const TKind next = after < Tokens.size() ? Tokens[after].Kind : TKind::Literal;
    if (previous == TKind::Hour || previous == TKind::Hour2 || previous == TKind::ElapsedHours ||
        next == TKind::Second || next == TKind::Second2 || next == TKind::ElapsedSeconds)
      t.Kind = t.Kind == TKind::Month ? TKind::Minute : TKind::Minute2;
  }
}

// Remembers which quote opened, so a double quote inside single quotes is literal and the reverse
// holds too. The closing quote is dropped, two quotes in a row show nothing, and an unclosed quote
// makes the rest literal. No character is marked elapsed, so locale formats never hold elapsed
// tokens.
TDatePattern TDatePattern::FromLocaleFormat(std::u16string_view format) {
  std::vector<TPatternChar> chars;
  char16_t quote = 0;
  for (char16_t c : format) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        chars.push_back({c, true});
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else {
      chars.push_back({c, false});
    }
  }
  // Names come from the locale passed to rendering, not from English.
  return TDatePattern(chars, {.LocaleNames = true});
}

void TDatePattern::Render(double value, bool is1904, const TLocaleSettings& locale,
                          std::u16string& text, bool& isDate, bool& isTime) const {
  // The 1900 count has no day before its day 0: a negative date or time,
  // elapsed ones included, shows as "#####", as spreadsheets show it.
  if (!is1904 && value < 0) {
    text += u"#####";
    return;
  }
  // After an elapsed time the minutes and seconds belong to its magnitude.
  const double dateNumber = Elapsed ? std::fabs(value) : is1904 ? value + Days1900To1904 : value;
  TParts parts;
  // The serial calendar's days 0 to 60 apply only to dates in the 1900 count; elapsed values use
  // the plain civil calendar.
  if (!parts.Decode(dateNumber, !is1904 && !Elapsed, SubSecondDigits)) {
    text += u"##";
    return;
  }
  RenderParts(parts, value, locale, 0, text, isDate, isTime);
}

void TDatePattern::RenderParts(const TParts& p, double value, const TLocaleSettings& locale,
                               int depth, std::u16string& text, bool& isDate, bool& isTime) const {
  // The locale's formats are rendered as patterns of their own; they do not
  // refer to each other, and a format that did would stop one level down.
  auto expand = [&](std::u16string_view format) {
    // Only the outer pattern expands, so at depth 1 a date or time format token adds nothing. The
    // nested pattern is parsed again on each call. It applies its own 12-hour flag to parts that
    // were decoded, and rounded, for the outer pattern.
    if (depth == 0)
      FromLocaleFormat(format).RenderParts(p, value, locale, depth + 1, text, isDate, isTime);
  };
  // Midnight and noon both show 12 on the 12-hour clock: hour 0 gives 12, and hour 13 gives 1.
  const int hour12 = p.Hour % 12 == 0 ? 12 : p.Hour % 12;
  const int hour = TwelveHour ? hour12 : p.Hour;
  const bool pm = p.Hour >= 12;
  // This is the same locale id that JapaneseNames looks up; eras and era years show only for it.
  const bool japanese = locale.LocaleId == 0x0411;
  // Without Options.LocaleNames, US English names are used whatever locale is passed.
  const TLocaleSettings& names = Options.LocaleNames ? locale : UsEnglishLocale();
  for (const TToken& t : Tokens) {
    switch (t.Kind) {
      case TKind::Literal:
        text += t.Text[0];
        break;
      case TKind::Day:
        AppendUnsigned(p.Day, 1, text), isDate = true;
        break;
      case TKind::Day2:
        AppendUnsigned(p.Day, 2, text), isDate = true;
        break;
      case TKind::ShortDayName:
        // DayOfWeek counts from Sunday as 0, so the name arrays must start with Sunday.
        text += names.ShortDayNames[p.DayOfWeek], isDate = true;
        break;
      case TKind::LongDayName:
        text += names.LongDayNames[p.DayOfWeek], isDate = true;
        break;
      case TKind::JapaneseShortDayName:
        text += JapaneseNames(locale).ShortDayNames[p.DayOfWeek], isDate = true;
        break;
      case TKind::JapaneseLongDayName:
        text += JapaneseNames(locale).LongDayNames[p.DayOfWeek], isDate = true;
        break;
      case TKind::ShortDate:
        isDate = true, expand(locale.ShortDateFormat);
        break;
      case TKind::LongDate:
        isDate = true, expand(locale.LongDateFormat);
        break;
      case TKind::Month:
        AppendUnsigned(p.Month, 1, text), isDate = true;
        break;
      case TKind::Month2:
        AppendUnsigned(p.Month, 2, text), isDate = true;
        break;
      case TKind::ShortMonthName:
        // Months run from 1 to 12, so names are indexed by Month - 1.
        text += names.ShortMonthNames[p.Month - 1], isDate = true;
        break;
      case TKind::LongMonthName:
        text += names.LongMonthNames[p.Month - 1], isDate = true;
        break;
      case TKind::MonthInitial:
        // The initial is the first UTF-16 unit of the long name.
        text += names.LongMonthNames[p.Month - 1].substr(0, 1), isDate = true;
        break;
      case TKind::Year2:
        // Always two digits: 2024 gives "24" and 2005 gives "05".
        AppendUnsigned(p.Year % 100, 2, text), isDate = true;
        break;
      case TKind::Year4:
        // Padded to at least four digits: year 1 gives "0001".
        AppendUnsigned(p.Year, 4, text), isDate = true;
        break;
      case TKind::Era:
        // Other locales have no eras: "g" shows nothing there.
        if (japanese) {
          const TJapaneseEra& era = JapaneseEraOf(p.Year, p.Month, p.Day);
          text += t.Width == 1 ? era.Letter : t.Width == 2 ? era.Name.substr(0, 1) : era.Name;
        }
        isDate = true;
        break;
      case TKind::EraYear:
        if (japanese) {
          // The era's Year counts as year 1 of that era. Example: with an era whose Year is 2019,
          // the year 2024 gives 6.
          const int eraYear = p.Year - JapaneseEraOf(p.Year, p.Month, p.Day).Year + 1;
          if (eraYear == 1 && Options.Gannen) {
            text += u'元';
          } else {
            // A date before the era's first year gives a negative era year; the sign is written,
            // then the magnitude with its padding.
            if (eraYear < 0) text += u'-';
            AppendUnsigned(std::abs(eraYear), t.Width, text);
          }
        } else {
          // Where eras do not show, the era year is the full year, padded to four digits whatever
          // the width.
          AppendUnsigned(p.Year, 4, text);
        }
        isDate = true;
        break;
      case TKind::Hour:
        AppendUnsigned(hour, 1, text), isTime = true;
        break;
      case TKind::Hour2:
        AppendUnsigned(hour, 2, text), isTime = true;
        break;
      case TKind::Minute:
        AppendUnsigned(p.Minute, 1, text), isTime = true;
        break;
      case TKind::Minute2:
        AppendUnsigned(p.Minute, 2, text), isTime = true;
        break;
      case TKind::Second:
        AppendUnsigned(p.Second, 1, text), isTime = true;
        break;
      case TKind::Second2:
        AppendUnsigned(p.Second, 2, text), isTime = true;
        break;
      case TKind::SubSecond: {
        // Indexed by Width from 1 to 3: tenths divide the milliseconds by 100 and hundredths by
        // 10. Example: 457 ms with width 2 gives 45, shown as "45". Entry 0 is not reached.
        static constexpr int divisors[] = {1, 100, 10, 1};
        text += locale.DecimalSeparator;
        AppendUnsigned(p.Millisecond / divisors[t.Width], t.Width, text);
        isTime = true;
        break;
      }
      case TKind::ElapsedHours:
      case TKind::ElapsedMinutes:
      case TKind::ElapsedSeconds: {
        // Elapsed tokens scale the raw signed value, not the decoded parts. Example: 1.5 days in
        // "[h]" gives 36, and 0.1 days in "[hh]" gives 2.4, shown as "02".
        const double scaled = value * (t.Kind == TKind::ElapsedHours     ? 24
                                       : t.Kind == TKind::ElapsedMinutes ? 1440
                                                                         : 86400);
        const double whole = std::trunc(std::fabs(scaled));
        // The test also catches NaN, and it keeps the cast to unsigned long long within range.
        if (!(whole < 1e18)) {
          text += u"##";
        } else {
          // A minus shows only before a nonzero count, so -0.01 days in "[h]" shows "0".
          if (scaled < 0 && whole > 0) text += u'-';
          AppendUnsigned(static_cast<unsigned long long>(whole), t.Width, text);
        }
        isTime = true;
        break;
      }
      case TKind::ShortTime:
        // isTime is left to the time tokens of the expanded format.
        expand(locale.ShortTimeFormat);
        break;
      case TKind::LongTime:
        expand(locale.LongTimeFormat);
        break;
      case TKind::DateAndTime:
        isDate = true;
        expand(locale.ShortDateFormat);
        // The space between the date and the time is added only where both halves expand.
        if (depth == 0) text += u' ';
        expand(locale.LongTimeFormat);
        break;
      case TKind::Designator: {
        const std::u16string& designator = pm ? locale.TimePMString : locale.TimeAMString;
        // An empty locale string falls back to "AM" or "PM".
        text += designator.empty() ? (pm ? u"PM" : u"AM") : designator;
        isTime = true;
        break;
      }
      case TKind::JapaneseDesignator:
        text += pm ? u"午後" : u"午前", isTime = true;
        break;
      case TKind::LetterAmPm:
        text += t.Text[pm ? 1 : 0], isTime = true;
        break;
      case TKind::DateSeparator:
        // Separators are the locale's, so a "/" in the pattern may show as another character.
        text += locale.DateSeparator;
        break;
      case TKind::TimeSeparator:
        text += locale.TimeSeparator;
        break;
    }
  }
}

}  // namespace cells
