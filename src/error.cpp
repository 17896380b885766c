// The one error type's way out for a wrong side asked of a Result.
#include "lcd2inch/error.hpp"

#include <cstdio>
#include <cstdlib>

namespace lcd2inch {

void abort_result(const char *asked)
{
    fprintf(stderr, "lcd2inch: %s was asked for\n", asked);
    std::abort();
}

const Error &Result<void>::error() const
{
    if (!failed_)
        abort_result("the error of a successful Result");
    return error_;
}

}  // namespace lcd2inch
