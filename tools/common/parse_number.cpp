/*
 * Reads a bounded decimal number through strtol, leaving `out` untouched on refusal.
 */
#include "parse_number.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool parse_number(const char *text, long low, long high, long &out)
{
    if (!text || !*text || std::strchr(" \t\n+", *text))
        return false;
    char *end = nullptr;
    // strtol never clears errno: a stale ERANGE would refuse a good number.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno == ERANGE || *end != '\0' || n < low || n > high)
        return false;
    out = n;
    return true;
}
