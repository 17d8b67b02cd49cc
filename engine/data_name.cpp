#include "engine/data_name.h"

#include <cstring>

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
