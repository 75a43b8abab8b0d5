/*
 * Looks up settings in a snapshot and turns the whole snapshot into JSON text. The lists are built
 * first and then placed in one state object, with the flash contents passing through WriteTiText.
 * The "radio" key is present even without a module, as null, while "sensor" appears only when the
 * instrument has one.
 */
#include "sim_state.h"

#include <nlohmann/json.hpp>

#include "ti_text_writer.h"

// Returns the first value of the first entry that has the key and holds a value. A key without
// values therefore looks the same as an unknown key.
std::string SimSnapshot::Setting(const std::string& key) const {
  for (const SettingValue& setting : settings) {
    if (setting.key == key && !setting.values.empty()) return setting.values[0];
  }
  return "";
}

std::string SnapshotJson(const SimSnapshot& s) {
  using nlohmann::json;
  // Created as an array so that an empty history is written as [] and not as null.
  json baudHistory = json::array();
  for (const BaudChange& b : s.baudHistory) baudHistory.push_back({{"t", b.tMs}, {"host", b.host}, {"instrument", b.instrument}});
  json settings = json::object();
  for (const SettingValue& v : s.settings) {
    // A list stays an array even with one value, while a single setting becomes plain text. Should
    // a key repeat, the last entry stays here, whereas Setting finds the first.
    if (v.list) {
      settings[v.key] = v.values;
    } else {
      settings[v.key] = v.values.empty() ? "" : v.values[0];
    }
  }
  json violations = json::array();
  for (const ReservedViolation& v : s.violations) violations.push_back({{"t", v.tMs}, {"kind", v.kind}, {"address", v.address}});
  json transcript = json::array();
  for (const TranscriptEntry& e : s.transcript) {
    transcript.push_back({{"t", e.tMs}, {"mode", e.mode}, {"line", e.line}, {"length", e.length}, {"answer", e.answer}});
  }
  json radio = nullptr;
  if (s.radio.present) {
    radio = {{"commandMode", s.radio.commandMode}, {"channel", s.radio.channel},
             {"subChannel", s.radio.subChannel}, {"savedChannel", s.radio.savedChannel},
             {"savedSubChannel", s.radio.savedSubChannel}, {"awake", s.radio.awake},
             {"loggedIn", s.radio.loggedIn}};
  }
  // The default json object sorts its keys, so the text does not follow the order written here.
  json state = {
      {"type", s.type},
      {"mode", s.mode},
      {"versionText", s.versionText},
      {"imageComplete", s.imageComplete},
      {"cableCut", s.cableCut},
      {"faultTriggered", s.faultTriggered},
      {"host", {{"holding", s.hostHolding}, {"opens", s.hostOpens}, {"closes", s.hostCloses}}},
      {"baud", {{"instrument", s.instrumentBaud}, {"host", s.hostBaud}}},
      {"baudHistory", baudHistory},
      {"flash", WriteTiText(s.memory)},
      {"vectors", s.vectors},
      {"settings", settings},
      {"loggedIn", s.loggedIn},
      {"clock", s.clock},
      {"counts",
       {{"infoErases", s.infoErases},
        {"mainErases", s.mainErases},
        {"writeFrames", s.writeFrames},
        {"bytesWritten", s.bytesWritten},
        {"unerasedWrites", s.unerasedWrites},
        {"framesReceived", s.framesReceived},
        {"restarts", s.restarts},
        {"dataErases", s.dataErases},
        {"ignoredBytes", s.ignoredBytes}}},
      {"reservedViolations", violations},
      {"transcript", transcript},
      {"transcriptDropped", s.transcriptDropped},
      {"radio", radio},
  };
  if (s.hasSensor) {
    // A bare char would be stored as a number, hence the one-character strings.
    state["sensor"] = {{"address", std::string(1, s.sensor.address)},
                       {"type", std::string(1, s.sensor.type)},
                       {"version", s.sensor.version},
                       {"x4", s.sensor.x4},
                       {"xa", s.sensor.xa},
                       {"serialNumber", s.sensor.serialNumber},
                       {"wakes", s.sensor.wakes}};
  }
  // Answers may hold noise bytes that are not UTF-8: they are replaced, never thrown on.
  return state.dump(1, ' ', false, json::error_handler_t::replace);
}
