/*
 * Takes the current day from the local clock, checks dates against the calendar and formats them,
 * with an empty string for an invalid date.
 */
#include "fw/date.h"

#include <cstdio>
#include <ctime>

namespace fw {

TDate TDate::Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

bool TDate::IsValid() const {
    if (m_year < 1 || m_year > 9999 || m_month < 1 || m_month > 12 || m_day < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // By this rule February has 29 days in 2000 but 28 in 1900.
    bool leap = (m_year % 4 == 0 && m_year % 100 != 0) || m_year % 400 == 0;
    int last = days[m_month - 1] + (m_month == 2 && leap ? 1 : 0);
    return m_day <= last;
}

std::string TDate::AsString(PrintOption option) const {
    if (!IsValid())
        return {};
    // IsValid has limited the year to four digits, so the text takes 11 bytes with its terminator.
    char text[16];
    switch (option) {
    case Numbers:
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", m_day, m_month, m_year);
        return text;
    }
    return {};
}

} // namespace fw
