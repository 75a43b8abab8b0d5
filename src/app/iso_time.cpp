/*
 * Converts between moments and ISO 8601 text in universal time, with its own calendar arithmetic
 * for reading. The parser works on a view that small take functions shorten from the front as they
 * match, so they must be called in the order of the text. Date, optional time and zone are read in
 * turn, and the zone step has to use up whatever is left.
 */
#include "iso_time.h"

#include <cstdio>

#include "local_time.h"

namespace {

// Days since 1970-01-01 of a date of the Gregorian calendar.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  year -= month <= 2;
  // Division rounds toward zero, so negative years are shifted by 399 to round down instead.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // March counts as month 0 and February as 11. For 1970-01-01 the year is 1969, the era 4, the
  // year of era 369 and the day of year 306.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days. For 1970-01-01 the day of era is 135080, and 584388 +
  // 135080 - 719468 gives 0.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool leapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(int64_t year, unsigned month) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as it indexes the table; ParseIsoTime checks that before it calls.
  return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` decimal digits at the front of `text`.
bool takeDigits(std::string_view* text, size_t count, unsigned* value) {
  if (text->size() < count) return false;
  *value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + static_cast<unsigned>(c - '0');
  }
  text->remove_prefix(count);
  return true;
}

bool takeChar(std::string_view* text, char c) {
  if (text->empty() || text->front() != c) return false;
  text->remove_prefix(1);
  return true;
}

// The zone at the end: "", "Z", or "+hh", "+hhmm", "+hh:mm" (or '-'), as
// seconds east of universal time.
bool takeZone(std::string_view text, int64_t* offset) {
  *offset = 0;
  if (text.empty() || text == "Z" || text == "z") return true;
  const char sign = text.front();
  if (sign != '+' && sign != '-') return false;
  text.remove_prefix(1);
  unsigned hours = 0, minutes = 0;
  if (!takeDigits(&text, 2, &hours)) return false;
  if (!text.empty()) {
    // The result is ignored because the colon is optional: "+0530" and "+05:30" both give 19800. A
    // colon with no digits after it still fails.
    takeChar(&text, ':');
    if (!takeDigits(&text, 2, &minutes) || !text.empty()) return false;
  }
  if (hours > 23 || minutes > 59) return false;
  *offset = (sign == '-' ? -1 : 1) * static_cast<int64_t>(hours * 3600 + minutes * 60);
  return true;
}

}  // namespace

std::string IsoUtcText(std::time_t when) {
  std::tm parts{};
  if (!UtcTimeOf(when, &parts)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

bool ParseIsoTime(std::string_view text, int64_t* seconds) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!takeDigits(&text, 4, &year) || !takeChar(&text, '-') || !takeDigits(&text, 2, &month) ||
      !takeChar(&text, '-') || !takeDigits(&text, 2, &day)) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  // Without a separator the rest goes straight to the zone, so a bare date may carry one, as in
  // "2026-12-18Z".
  if (takeChar(&text, 'T') || takeChar(&text, 't') || takeChar(&text, ' ')) {
    if (!takeDigits(&text, 2, &hour) || !takeChar(&text, ':') || !takeDigits(&text, 2, &minute)) return false;
    if (takeChar(&text, ':') && !takeDigits(&text, 2, &second)) return false;
    // Second 60 is let through for leap seconds and gives the same moment as second 0 of the next
    // minute.
    if (hour > 23 || minute > 59 || second > 60) return false;
  }
  // The offset is subtracted to reach universal time: 10:00+02:00 becomes 08:00.
  int64_t offset = 0;
  if (!takeZone(text, &offset)) return false;
  *seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
  return true;
}
