// data_name.h: the one check applied to names that come from files or peers (a statue's
// model, a demo's track) before they are opened: only plain data names pass.
#pragma once

// 1 when name is non-empty and, after an optional leading '!' (the texture loader's
// full-detail mark, which it strips before opening) and an optional '@', holds no "..",
// no '\\', no ':' and does not start with '/'. Such a name stays inside the data folders.
int data_name_is_safe(const char* name);
// name when it passes data_name_is_safe; otherwise null after the log line
// "Refusing the name '<name>'". For every name read from a file before it is opened.
const char* data_name_checked(const char* name);
