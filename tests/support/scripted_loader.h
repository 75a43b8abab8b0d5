// A scripted instrument with its bootstrap loader, on a pseudo-terminal of
// its own, and what a working one answers.
#pragma once

#include <string>

#include "scripted_instrument.h"

// What a working instrument and its loader (version 123) answer, for loader
// framing: "boot" is acknowledged, a carriage return gives the loader prompt
// '$', "P" attaches ('#'), 'g' reports the version, 'V' gets '+', every
// other frame "+\r".
std::string WorkingLoaderAnswer(const std::string& unit);

class ScriptedLoader : public ScriptedInstrument {
 public:
  explicit ScriptedLoader(Responder responder = WorkingLoaderAnswer)
      : ScriptedInstrument(std::move(responder), PeerFraming::Loader) {}
};
