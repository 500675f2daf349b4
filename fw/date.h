// TDate: a calendar date as the program prints it in the notes and tips it saves. Only the
// numeric form is printed: day, month and four-digit year, zero-padded and separated by
// slashes ("07/03/2024"), so every workstation writes the same fixed form whatever its locale.
// A plain value; any thread.
#pragma once

#include <string>

namespace fw {

class TDate {
public:
    // The print options of the framework's date class that this program uses.
    enum PrintOption {
        Numbers = 2, // DD/MM/YYYY
    };

    // The given day of month (1-31), month (1-12) and year (1-9999); IsValid says whether it
    // is a date of the Gregorian calendar.
    TDate(int day, int month, int year) : m_day(day), m_month(month), m_year(year) {}

    // Today in local time.
    static TDate Today();

    int Day() const { return m_day; }
    int Month() const { return m_month; }
    int Year() const { return m_year; }
    bool IsValid() const;

    // The date as text in the given form; "" for an invalid date.
    std::string AsString(PrintOption option = Numbers) const;

private:
    int m_day;
    int m_month;
    int m_year;
};

} // namespace fw
