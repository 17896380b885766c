// Reading a number from a generator's command line.
#ifndef TOOLS_PARSE_NUMBER_H
#define TOOLS_PARSE_NUMBER_H

// A whole decimal number from `low` to `high`, nothing before or after it.
bool parse_number(const char *text, long low, long high, long &out);

#endif
