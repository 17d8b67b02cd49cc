// talc_base_internal.h: process-wide state of talc_base that tests may reset.
#pragma once

void talc_log_reset();     // closes the log and forgets that it was set up
void talc_options_reset(); // forgets the cached options text
