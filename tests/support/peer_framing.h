// How a scripted peer cuts the bytes that arrive from the host into units:
// the commands it answers one by one.
#pragma once

#include <string>
#include <vector>

// Instrument command lines (each up to and including its carriage return;
// "+++" and a carriage return that another one follows, or that ends the
// input, on their own), SDI-12 traffic for a comm device (each '|' on its
// own, each command up to and including its '!'), or loader traffic (the
// connect request "P" on its own, each line up to its carriage return,
// which is dropped).
enum class PeerFraming { Lines, Sdi12, Loader };

// Takes the whole units off the front of `pending`; the start of a unit
// still on its way stays there.
std::vector<std::string> TakeUnits(PeerFraming framing, std::string* pending);
