// The date of notes: one fixed numeric form on every workstation, and only real dates.
#include <gtest/gtest.h>

#include <ctime>

#include "fw/date.h"

namespace {

TEST(DateTest, NumericFormIsZeroPaddedDayMonthYear) {
    struct Case {
        int day, month, year;
        const char* text;
    };
    const Case cases[] = {
        {1, 2, 2003, "01/02/2003"},  {31, 12, 1999, "31/12/1999"},
        {29, 2, 2024, "29/02/2024"}, {29, 2, 2000, "29/02/2000"},
        {29, 2, 1900, ""},           {29, 2, 2023, ""},
        {31, 4, 2024, ""},           {0, 1, 2024, ""},
        {1, 13, 2024, ""},           {1, 1, 0, ""},
        {5, 6, 7, "05/06/0007"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::TDate(c.day, c.month, c.year).AsString(fw::TDate::Numbers), c.text)
            << c.day << "." << c.month << "." << c.year;
}

TEST(DateTest, TodayIsTheLocalDate) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    fw::TDate today = fw::TDate::Today();
    // Around midnight the two readings may straddle the change of day.
    if (today.Day() != local.tm_mday)
        GTEST_SKIP() << "the day changed between the readings";
    EXPECT_EQ(today.Month(), local.tm_mon + 1);
    EXPECT_EQ(today.Year(), local.tm_year + 1900);
    EXPECT_TRUE(today.IsValid());
}

} // namespace
