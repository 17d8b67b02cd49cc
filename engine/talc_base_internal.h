// talc_base_internal.h: process-wide state of talc_base that tests may reset, and the
// log line prefix as a function of a clock reading.
#pragma once
#include <cstddef>
#include <cstdint>

void talc_log_reset();     // closes the log and forgets that it was set up
void talc_options_reset(); // forgets the cached options text

// talc_sleep's interval in microseconds, saturating at the ends of a long long.
long long talc_sleep_total_us(long seconds, long microseconds);
// The longest piece talc_sleep hands the host at once, and the next piece of a wait.
enum : long long { TALC_SLEEP_PIECE_MS = 1LL << 30 };
uint32_t talc_sleep_piece_ms(long long milliseconds);

// The log line prefix "[h:mm:ss.cc] " for a clock reading (hours unpadded, hundredths).
void talc_log_format_prefix(char* out, size_t size, long seconds, long microseconds);
