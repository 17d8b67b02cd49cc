/*
 * Covers the parts of the race protocol that need no connection state: least datagram lengths, the
 * password proof and the client-info text. The formatter joins seven texts with bars and newlines,
 * and the splitter takes them apart again, accepting the long and the short form alike. The
 * splitter works on copies and interns the results, so a NetClientInfo does not point into the
 * text it was read from.
 */
#include "game/net_protocol.h"

#include "engine/data_name.h"
#include "engine/le32.h"
#include "engine/ripemd160.h"
#include "engine/string_util.h"

#include <cstdio>
#include <cstring>
#include <string>

int net_message_min_length(int type)
{
    switch (type) {
    case NET_MSG_SERVER_FULL: return 1;
    case NET_MSG_ACCEPT: return 13;      // slot, session, version
    // One type byte, four 4-byte fields and the 20-byte hash: 1 + 16 + 20 = 37.
    case NET_MSG_TRACK: return 37;       // race id, duration, laps, countdown, hash
    case NET_MSG_RIDER_INFO: return 9;   // race id, slot
    case NET_MSG_OWN_INFO: return 9;     // race id, start position
    case NET_MSG_TIMING: return 13;      // race id, server time, echo
    case NET_MSG_STATE: return NET_STATE_HEADER_BYTES;
    case NET_MSG_RESTART: return 5;      // new race id
    case NET_MSG_DISCONNECT: return 1;
    case NET_MSG_ERROR: return 1;
    case NET_MSG_RELIABLE: return NET_RELIABLE_HEADER_IN;
    case NET_MSG_ACK: return 5;          // sequence number
    default: return 0;
    }
}

void net_password_proof(const char* password, uint32_t session, uint8_t proof[4])
{
    memset(proof, 0, 4);
    if (!password)
        return;
    Ripemd160State state;
    ripemd160_init(&state);
    ripemd160_update(&state, password, strlen(password));
    uint8_t s[4];
    le32_store(s, session);
    ripemd160_update(&state, s, 4);
    ripemd160_final(&state);
    for (int i = 0; i < 4; i++)
        proof[i] = state.digest[3 - i];
}

int net_format_client_info_text(char* out, int size, const char* bike, const char* rider_body,
                                const char* bike_graphics, const char* wheel_graphics,
                                const char* helmet, const char* number, const char* name)
{
    int n = snprintf(out, size_t(size), "%s|%s|%s|%s|%s\n%s\n%s", bike, rider_body,
                     bike_graphics, wheel_graphics, helmet, number, name);
    // snprintf returns the length the whole text needs even when it had to cut it, so this test
    // also catches a truncated long form. With size 465 a text of 458 bytes stays, while 459 + 6
    // reaches 465 and the short form replaces it.
    if (n + 6 >= size)
        n = snprintf(out, size_t(size), "%s\n%s\n%s", bike, number, name);
    // The short form can be cut too; the result is then the size - 1 characters that stand before
    // the NUL.
    return n < size ? n : size - 1;
}

namespace {

const char* safe_graphics(const std::string& name)
{
    if (name.empty() || name[0] != '@' || !data_name_is_safe(name.c_str()))
        return nullptr;
    return string_intern(name.c_str());
}

} // namespace

void net_split_client_info(const char* text, NetClientInfo* info)
{
    memset(info, 0, sizeof *info);
    const char* line_end = strchr(text, '\n');
    std::string first(text, line_end ? size_t(line_end - text) : strlen(text));
    std::string parts[5];
    size_t start = 0;
    // A first line without bars, as in the short form, lands whole in parts[0] and leaves the
    // other four parts empty, which safe_graphics turns into null. In "A|B" the bar at 1 moves
    // start to 2; a trailing bar moves it to the line's size, where substr still gives an empty
    // part.
    for (int i = 0; i < 5 && start <= first.size(); i++) {
        size_t bar = first.find('|', start);
        parts[i] = first.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::string number, name;
    if (line_end) {
        const char* second = line_end + 1;
        const char* second_end = strchr(second, '\n');
        number.assign(second, second_end ? size_t(second_end - second) : strlen(second));
        if (second_end) {
            const char* third = second_end + 1;
            const char* third_end = strchr(third, '\n');
            name.assign(third, third_end ? size_t(third_end - third) : strlen(third));
        }
    }
    info->bike = string_intern(parts[0].c_str());
    info->rider_body = safe_graphics(parts[1]);
    info->bike_graphics = safe_graphics(parts[2]);
    info->wheel_graphics = safe_graphics(parts[3]);
    info->helmet = safe_graphics(parts[4]);
    snprintf(info->number, sizeof info->number, "%s", number.c_str());
    info->name = string_intern(name.c_str());
}
