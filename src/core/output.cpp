/*
 * vsnprintf writes at most OUTPUT_WHY bytes including the terminating zero and cuts a longer
 * reason, so why needs that much room.
 */
#include "core/output.h"

#include <cstdarg>
#include <cstdio>

namespace lg {

void sayWhy(char* why, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, OUTPUT_WHY, format, args);
    va_end(args);
}

}  // namespace lg
