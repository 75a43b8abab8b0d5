// orva-sim: a virtual instrument on a pseudo-terminal. Prints the port's
// device path, then answers as the chosen instrument until SIGINT, SIGTERM
// or SIGHUP; SIGUSR1 switches the instrument off and on (or plugs it in
// again after it hung up).
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <strings.h>

#include "instrument_types.h"
#include "orva_sim.h"

namespace {

// The type whose code is `code` (any letter case), or -1.
int TypeOfCode(const std::string& code) {
  // Types are tried from 1 up, so type 0 is never returned, and the first match wins. main takes
  // -1 as a usage error.
  for (int type = 1; type < kInstrumentTypeCount; ++type) {
    if (strcasecmp(code.c_str(), InstrumentTypeCode(type)) == 0) return type;
  }
  return -1;
}

// "K:N" into two positive numbers.
bool ParseRefusal(const std::string& text, uint32_t* frame, uint32_t* count) {
  unsigned long k = 0;
  unsigned long n = 0;
  char tail = 0;
  // The %c catches anything after the second number, so only a conversion count of exactly two
  // passes: "3:2" gives 2, "3" gives 1 and "3:2x" gives 3. The range tests come before the casts,
  // which would otherwise cut a larger value down to 32 bits. On failure neither output is
  // touched.
  if (std::sscanf(text.c_str(), "%lu:%lu%c", &k, &n, &tail) != 2 || k == 0 || n == 0 || k > UINT32_MAX ||
      n > UINT32_MAX) {
    return false;
  }
  *frame = static_cast<uint32_t>(k);
  *count = static_cast<uint32_t>(n);
  return true;
}

// "KIND:COMMAND[:N]" into a triggered fault; KIND is silence, garbage,
// refusal, hangup or cut.
bool ParseFaultAt(const std::string& text, SimFaultTrigger* trigger) {
  static const struct {
    const char* name;
    SimTriggeredFault fault;
  } kinds[] = {{"silence", SimTriggeredFault::Silence}, {"garbage", SimTriggeredFault::Garbage},
               {"refusal", SimTriggeredFault::Refusal}, {"hangup", SimTriggeredFault::HangUp},
               {"cut", SimTriggeredFault::CutCable}};
  // The first colon ends the kind and the last one starts the count: "silence:get -ver:3" gives
  // "silence", "get -ver" and 3. Without a second colon the count stays 1. A command that itself
  // holds a colon needs its count written out, since "cut:a:b" takes "b" for the number and fails.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon);
  std::string command = text.substr(colon + 1);
  uint32_t occurrence = 1;
  const size_t last = command.rfind(':');
  if (last != std::string::npos) {
    unsigned long n = 0;
    char tail = 0;
    if (std::sscanf(command.c_str() + last + 1, "%lu%c", &n, &tail) != 1 || n == 0 || n > UINT32_MAX) return false;
    occurrence = static_cast<uint32_t>(n);
    command.resize(last);
  }
  // Tested after the count is removed, so both "hangup:" and "hangup::2" are refused.
  if (command.empty()) return false;
  for (const auto& k : kinds) {
    // The kind must match exactly, in lower case, unlike the instrument type code.
    if (kind == k.name) {
      *trigger = {k.fault, command, occurrence};
      return true;
    }
  }
  return false;
}

}  // namespace

// The options are bound, parsed, converted and checked before any port exists, so a usage mistake
// ends with status 2 and leaves nothing to undo. Status 1 means the simulator could not start, and
// 0 a normal end or the help text.
int main(int argc, char** argv) {
  SimOptions options;
  SimFaults& faults = options.faults;
  std::string typeCode = "HR";
  std::string refusal;
  std::string faultAt;
  std::string hardwareRevision = "A";

  CLI::App app{"orva-sim: a virtual Orvalis instrument on a pseudo-terminal"};
  // The parser keeps a reference to the variable and writes it during parse. capture_default_str
  // puts the value held at this moment into the help, so a default has to be set before its option
  // is added.
  app.add_option("--type", typeCode, "instrument type code")->capture_default_str();
  app.add_option("--version", options.version, "firmware version M.ab of the initial image (default: the kind's own)");
  app.add_option("--sn", options.serialNumber, "the instrument's serial number (default: the kind's own)");
  app.add_option("--link", options.linkPath, "also make a symbolic link to the port at PATH");
  app.add_option("--state", options.statePath, "write the state as JSON to FILE on every change and at exit");
  app.add_flag("--pace", options.pace, "transfer at the line speed, 10 bits a byte");
  app.add_option("--loader-baud", options.loaderBaud, "the loader's line speed (default: the type's)");
  app.add_option("--guard-word", options.guardWord, "the word \"boot\" must be given")->capture_default_str();
  app.add_option("--access-code", options.accessCode, "the code \"login\" must be given")->capture_default_str();
  app.add_flag("--no-loader", faults.noLoader, "no loader: \"boot\" answers \"OrvaBSL MISSING\"");
  app.add_flag("--in-loader", faults.startInLoader, "start with the loader attached (an interrupted update)");
  app.add_flag("--silent", faults.silent, "hear nothing, answer nothing");
  app.add_flag("--echo", faults.echo, "repeat every command line before answering");
  app.add_option("--hver", hardwareRevision, "hardware revision letter")->capture_default_str();
  app.add_option("--battery", faults.batteryPercent, "battery level in percent")->capture_default_str();
  app.add_option("--drop-answer", faults.dropAnswerFrame, "carry out loader frame K but send no answer");
  app.add_option("--refuse", refusal, "refuse loader frame K, and its re-sends, N times in all (K:N)");
  app.add_option("--cut-after", faults.cutAfterFrames, "cut the cable after loader frame K");
  app.add_option("--hangup-after", faults.hangUpAfterFrames, "close the line after loader frame K");
  app.add_option("--fault-at", faultAt,
                 "from the Nth line starting with COMMAND on: silence, garbage, refusal, hangup or cut "
                 "(KIND:COMMAND[:N])");
  app.add_option("--garbage", faults.garbageBytes, "send N noise bytes before every answer");
  app.add_flag("--old-firmware", options.oldFirmware, "old Tl3 firmware: refuses \"get -ver\", answers \"show\"");
  app.add_flag("--no-radio", faults.noRadio, "no radio fitted: the radio commands answer \"No Radio\"");
  app.add_flag("--radio-module", options.radio.module, "a radio module sits on the port (\"+++\", AT commands)");
  app.add_option("--radio", options.radio.names,
                 "radio instruments behind the module, by device name (implies --radio-module)")
      ->delimiter(',')
      ->type_name("NAME,...");
  app.add_flag("--radio-asleep", options.radio.asleep, "the radio instruments answer only after a wake sequence");
  app.add_flag("--dataflash-fail", faults.dataFlashFail, "\"yes\" reports \"DataFlash FAIL\" instead of erasing");
  app.add_option("--corrupt-posts", faults.corruptPosts, "the first K \"post\" commands report the code corrupt");
  app.add_option("--refused-sets", faults.refusedSets, "the first K \"set\" commands answer \"ERROR\"");
  SimSensorOptions& sensor = options.sensor;
  // Seeded from the sensor's own default, so leaving the option out writes the same character back
  // after the parse.
  std::string sensorType(1, sensor.type);
  app.add_option("--sensor-type", sensorType, "HCD, HUMO-XE: type character of the SDI-12 sensor")
      ->capture_default_str();
  app.add_option("--sensor-version", sensor.version, "HCD, HUMO-XE: the sensor's three-digit version")
      ->capture_default_str();
  app.add_option("--sensor-x4", sensor.x4, "HCD, HUMO-XE: the sensor's calibration")->capture_default_str();
  app.add_option("--sensor-xa", sensor.xa, "HCD, HUMO-XE: the second calibration (\"\": the address alone)")
      ->capture_default_str();
  app.add_flag("--sensor-no-xa", sensor.noXa, "HCD, HUMO-XE: the sensor does not answer \"?Xa!\"");
  app.add_option("--sensor-sn", sensor.serialNumber, "HCD, HUMO-XE: the sensor's serial number")
      ->capture_default_str();
  app.add_flag("--silent-sensor", sensor.silent, "HCD, HUMO-XE: the sensor answers nothing; the bus answers \"?!\"");
  app.add_flag("--silent-bus", sensor.busSilent, "HCD, HUMO-XE: nothing on the SDI-12 bus answers");
  app.add_flag("--cellular", faults.cellular, "(TL30) a cellular modem is fitted");
  app.add_option("--failing-read", faults.failingRead, "\"get\" of this option (e.g. -contr) answers \"ERROR\"")
      ->type_name("OPTION");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help is a success; every mistake in the arguments ends with status 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  // Done before CheckSimOptions, so the check sees the module that the names imply.
  if (!options.radio.names.empty()) options.radio.module = true;
  options.type = TypeOfCode(typeCode);
  if (options.type < 0) {
    std::fprintf(stderr, "orva-sim: unknown instrument type \"%s\"\n", typeCode.c_str());
    return 2;
  }
  // An empty string has no first letter and a longer one would be silently cut to it, so the
  // length is tested before the index.
  if (hardwareRevision.size() != 1) {
    std::fprintf(stderr, "orva-sim: --hver takes one letter\n");
    return 2;
  }
  faults.hardwareRevision = hardwareRevision[0];
  if (sensorType.size() != 1) {
    std::fprintf(stderr, "orva-sim: --sensor-type takes one character\n");
    return 2;
  }
  sensor.type = sensorType[0];
  if (!refusal.empty() && !ParseRefusal(refusal, &faults.refuseFrame, &faults.refuseCount)) {
    std::fprintf(stderr, "orva-sim: --refuse takes K:N, two numbers from 1 up\n");
    return 2;
  }
  if (!faultAt.empty() && !ParseFaultAt(faultAt, &faults.trigger)) {
    std::fprintf(stderr, "orva-sim: --fault-at takes KIND:COMMAND[:N], KIND one of silence, garbage, refusal, hangup, cut\n");
    return 2;
  }
  // Comes after the conversions because it judges the options as a whole. Start makes the same
  // check but returns only -EINVAL; here the reason can be printed.
  const std::string problem = CheckSimOptions(options);
  if (!problem.empty()) {
    std::fprintf(stderr, "orva-sim: %s\n", problem.c_str());
    return 2;
  }

  // The signals are taken by sigwait below; every thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&signals, s);
  // Has to come before Start, which creates the simulator's thread: a thread with these signals
  // unblocked could take one, and its default action would end the process without Stop. A signal
  // that arrives before sigwait stays pending until then.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  OrvaSim sim(options);
  const int32_t started = sim.Start();
  if (started < 0) {
    std::fprintf(stderr, "orva-sim: cannot start: %s\n", std::strerror(-started));
    return 1;
  }
  // The path is known only once the port is open. Output to a pipe is buffered, so the line is
  // flushed for a program waiting to read it. A replug can bring a different path, which is not
  // printed again; the --link path is made anew.
  std::printf("%s\n", sim.SlavePath().c_str());
  std::fflush(stdout);

  while (true) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) continue;
    if (received == SIGUSR1) {
      // Replug returns 0 only when the instrument was still plugged in, and then the signal means
      // a power cycle. After 1 it has already started afresh. The call can block for up to five
      // seconds while the simulator's thread does its half.
      if (sim.Replug() == 0) sim.PowerCycle();
      continue;
    }
    break;
  }
  // Joins the thread, so the last state is written and the link removed before the process ends.
  sim.Stop();
  return 0;
}
