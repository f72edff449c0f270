// The date functions of calculation expressions. Dates are read from dates,
// date-times and texts holding one ("2024-05-31", "2024-05-31 14:30:00");
// names of days and months are English whatever the locale.
#include <chrono>
#include <ctime>

#include "engine/expressions/ExpressionValue.h"

namespace kv::engine::expr {

namespace {

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March", "April", "May", "June",
                               "July", "August", "September", "October", "November", "December"};

struct Civil {
    int64_t y;
    unsigned m, d;
};

Civil civil(int64_t days)
{
    Civil c{};
    civilFromDays(days, c.y, c.m, c.d);
    return c;
}

// Seconds since 1970 of the local clock now, and the milliseconds past them.
int64_t localNow(int& millis)
{
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t t = static_cast<std::time_t>(floorDiv(ms, 1000));
    millis = static_cast<int>(ms - floorDiv(ms, 1000) * 1000);
    std::tm local{};
    localtime_r(&t, &local);
    return daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday)) *
               86400 +
           local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void cdowF(Args& a, Value& out)
{
    const int64_t w = a.days(0) + 4;  // 1970-01-01 was a Thursday
    out.setText(kDays[w - floorDiv(w, 7) * 7]);
}
void cmonthF(Args& a, Value& out) { out.setText(kMonths[civil(a.days(0)).m - 1]); }
void dayF(Args& a, Value& out) { out.setInteger(civil(a.days(0)).d); }
void monthF(Args& a, Value& out) { out.setInteger(civil(a.days(0)).m); }
void yearF(Args& a, Value& out) { out.setInteger(civil(a.days(0)).y); }

int64_t secondOfDay(Args& a)
{
    const int64_t s = a.seconds(0);
    return s - floorDiv(s, 86400) * 86400;
}
void hourF(Args& a, Value& out) { out.setInteger(secondOfDay(a) / 3600); }
void minuteF(Args& a, Value& out) { out.setInteger(secondOfDay(a) / 60 % 60); }
void secF(Args& a, Value& out) { out.setInteger(secondOfDay(a) % 60); }

int64_t dayFrom(Args& a)
{
    const int64_t y = a.whole(0), m = a.whole(1), d = a.whole(2);
    if (!validDate(y, m, d)) a.fail("there is no date " + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
    return daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

// DATE() is today; DATE(year, month, day) that day.
void dateF(Args& a, Value& out)
{
    if (a.count == 0) {
        int ms = 0;
        return out.setDate(floorDiv(localNow(ms), 86400));
    }
    out.setDate(dayFrom(a));
}

// DATETIME() is now; DATETIME(year, month, day[, hour[, minute[, second]]]) that moment.
void dateTimeF(Args& a, Value& out)
{
    if (a.count == 0) {
        int ms = 0;
        return out.setDateTime(localNow(ms));
    }
    const int64_t day = dayFrom(a);
    const int64_t limits[] = {23, 59, 59};
    int64_t clock[] = {0, 0, 0};
    for (int k = 3; k < a.count; ++k) {
        clock[k - 3] = a.whole(k);
        if (clock[k - 3] < 0 || clock[k - 3] > limits[k - 3]) a.failAt(k, "the time is out of range");
    }
    out.setDateTime(day * 86400 + clock[0] * 3600 + clock[1] * 60 + clock[2]);
}

void appendNumber(std::string& out, int64_t v)
{
    Value n;
    n.setInteger(v);
    kv::engine::expr::appendNumber(out, n);
}

// "31 May 1998": the day, the month's full name and the year.
void dmyF(Args& a, Value& out)
{
    const Civil c = civil(a.days(0));
    std::string& r = out.beginText();
    appendNumber(r, c.d);
    r += ' ';
    r += kMonths[c.m - 1];
    r += ' ';
    appendNumber(r, c.y);
}

// "YYYYMMDD": dates that sort as text.
void appendCompact(std::string& r, int64_t days)
{
    const size_t from = r.size();
    appendDate(r, days);
    r.erase(from + 7, 1);
    r.erase(from + 4, 1);
}

// DTOC(date) is "YYYY-MM-DD", the form dates are stored in; DTOC(date, 1) is "YYYYMMDD".
void dtocF(Args& a, Value& out)
{
    const int64_t days = a.days(0);
    if (a.count > 1 && a.whole(1) != 1) a.failAt(1, "the second argument may only be 1");
    std::string& r = out.beginText();
    if (a.count > 1) appendCompact(r, days);
    else
        appendDate(r, days);
}

void dtosF(Args& a, Value& out) { appendCompact(out.beginText(), a.days(0)); }

// Months later (or earlier); a day past the end of the new month becomes its last day.
void goMonthF(Args& a, Value& out)
{
    const Civil c = civil(a.days(0));
    const int64_t n = a.whole(1);
    const int64_t index = c.y * 12 + (c.m - 1) + n;
    const int64_t y = floorDiv(index, 12);
    const unsigned m = static_cast<unsigned>(index - y * 12 + 1);
    if (y < 1 || y > 9999) a.failAt(1, "the date is out of range");
    unsigned d = c.d;
    while (!validDate(y, m, d)) --d;
    out.setDate(daysFromCivil(y, m, d));
}

// Seconds since midnight, with milliseconds.
void secondsF(Args&, Value& out)
{
    int ms = 0;
    const int64_t now = localNow(ms);
    out.setReal(static_cast<double>(now - floorDiv(now, 86400) * 86400) + ms / 1000.0);
}

// "HH:MM:SS" now.
void timeF(Args&, Value& out)
{
    int ms = 0;
    std::string& r = out.beginText();
    appendDateTime(r, localNow(ms));
    r.erase(0, 11);
}

}  // namespace

const std::vector<FunctionDef>& dateFunctions()
{
    static const std::vector<FunctionDef> table = {
        {"CDOW", 1, 1, cdowF},
        {"CMONTH", 1, 1, cmonthF},
        {"DATE", 0, 3, dateF, 0b110},
        {"DATETIME", 0, 6, dateTimeF, 0b110},
        {"DAY", 1, 1, dayF},
        {"DMY", 1, 1, dmyF},
        {"DTOC", 1, 2, dtocF},
        {"DTOS", 1, 1, dtosF},
        {"GOMONTH", 2, 2, goMonthF},
        {"HOUR", 1, 1, hourF},
        {"MINUTE", 1, 1, minuteF},
        {"MONTH", 1, 1, monthF},
        {"SEC", 1, 1, secF},
        {"SECONDS", 0, 0, secondsF},
        {"TIME", 0, 0, timeF},
        {"YEAR", 1, 1, yearF},
    };
    return table;
}

}  // namespace kv::engine::expr
