// talc_base_internal.h: process-wide state of talc_base that tests may reset, and the
// log line prefix as a function of a clock reading.
#pragma once
#include <cstddef>

void talc_log_reset();     // closes the log and forgets that it was set up
void talc_options_reset(); // forgets the cached options text

// The log line prefix "[h:mm:ss.cc] " for a clock reading (hours unpadded, hundredths).
void talc_log_format_prefix(char* out, size_t size, long seconds, long microseconds);
