/*
 * Accepts a name that, after an optional '!' then '@', is non-empty, has no leading '/' and
 * contains no "..", backslash or colon; refusals are logged and give null.
 */
#include "engine/data_name.h"

#include <cstring>

#include "engine/talc_base.h"

int data_name_is_safe(const char* name)
{
    if (!name)
        return 0;
    if (name[0] == '!')
        ++name;
    if (name[0] == '@')
        ++name;
    if (!name[0] || name[0] == '/')
        return 0;
    if (strstr(name, "..") || strchr(name, '\\') || strchr(name, ':'))
        return 0;
    return 1;
}

const char* data_name_checked(const char* name)
{
    if (data_name_is_safe(name))
        return name;
    talc_log_printf("Refusing the name '%.900s'\n", name ? name : "");
    return nullptr;
}
