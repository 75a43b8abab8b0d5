// A scripted instrument with its bootstrap loader, and what a working one
// answers.
#pragma once

#include <string>

#include "scripted_peer.h"

// What a working instrument and its loader (version 123) answer, for loader
// framing: "boot" is acknowledged, a carriage return gives the loader prompt
// '$', "P" attaches ('#'), 'g' reports the version, 'V' gets '+', every
// other frame "+\r".
std::string WorkingLoaderAnswer(const std::string& unit);

// An instrument on `clock` whose loader answers with `answer`.
ScriptedPeer LoaderPeer(VirtualClock& clock, ScriptedPeer::Responder answer = WorkingLoaderAnswer);
