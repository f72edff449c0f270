/*
 * Prints local month, day, hour, minute and second as ten digits; with no year, stamps a year
 * apart can coincide.
 */
#include "common/values/TimeText.h"

#include <ctime>

QString FormatTimestamp(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buffer[32];
    const size_t n = std::strftime(buffer, sizeof buffer, "%m%d%H%M%S", &local);
    if (n == 0) return {};
    return QString::fromLatin1(buffer, static_cast<qsizetype>(n));
}
