// net_session.h: the game's multiplayer client against a test race server, stepped together.
#pragma once

struct RaceServer;

// One simulation step: the client, the race clock once racing, then the server.
void net_session_step(RaceServer* server);
// Online as far as leaving the server is concerned: a socket, the server's address, our
// slot 3 and session 0x0A0B0C0D, without a handshake. 1 when the socket opened and the
// address resolved.
int net_session_pretend_joined(RaceServer* server);
