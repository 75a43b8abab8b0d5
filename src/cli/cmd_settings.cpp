// orvabsl-cli settings save --port P --out FILE
// orvabsl-cli settings restore --port P --in FILE [--new-sn SN]
// Backs up an instrument's settings to a settings file, or writes a settings
// file's settings to an instrument (the same or another of its kind), without
// updating its firmware.
#include <memory>
#include <string>

#include "channel_codes.h"
#include "cli_commands.h"
#include "cli_session.h"
#include "protocol_codes.h"

namespace {

// One structure serves both subcommands: save tells them apart, and file is the one to write for
// save and the one to read for restore.
struct SettingsAsk {
  bool save = false;
  std::string port;
  std::string file;
  std::string newSerialNumber;
};

// What a failed save or restore means to the user.
std::string FailureText(int32_t code) {
  switch (code) {
    case kDevicePartial: return "some settings could not be written; check the instrument's settings";
    case kDeviceEmptyName: return "the instrument was never set up: it has no settings to save";
    case kProtocolNotForThisType: return "this instrument kind keeps no settings the updater can transfer";
    case kProtocolBadAnswer: return "the file does not hold settings of this instrument kind, or an answer was not understood";
    case kProtocolFileMissing: return "the settings file does not exist";
    case kProtocolFileAccessDenied: return "the settings file may not be opened";
    case kProtocolInvalidValue: return "the new serial number may hold no blanks or control characters";
    default:
      // Codes at or below kProtocolFileSystemError carry a system error number as their distance
      // from it: a code 13 below the constant is shown as system error 13. The named codes are
      // taken by the cases above first.
      if (code <= kProtocolFileSystemError) {
        return "the settings file could not be used (system error " + std::to_string(kProtocolFileSystemError - code) +
               ")";
      }
      return Outcome(code);
  }
}

int RunSettings(CliContext& context, const SettingsAsk& ask) {
  std::unique_ptr<Orva_protocol> made = MakeCliSession(context);
  if (!made) return context.Fail(-11, std::string(kAccessCodeVariable) + " must hold 1 to 8 decimal digits");
  Orva_protocol& session = *made;

  CliSessionRun run;
  int32_t result = ConnectCliSession(session, ask.port, &run);
  // The login depends on what the connected instrument reports, not on an option. If it fails, the
  // transfer is skipped and the report has no save or restore entry.
  if (result > 0 && run.identity.needsLogin) result = LoginCliSession(session, &run);
  if (result > 0) {
    const char* step = ask.save ? "save" : "restore";
    // Without --new-sn the restore gets a null pointer, not an empty string.
    result = ask.save ? session.DPSaveInfo(ask.file.c_str())
                      : session.DPRestoreInfo(ask.file.c_str(),
                                              ask.newSerialNumber.empty() ? nullptr : ask.newSerialNumber.c_str());
    run.report[step] = result;
    run.report["file"] = ask.file;
    run.text << step << ": " << (result > 0 ? "ok, " + ask.file : FailureText(result)) << '\n';
    // A save that missed some settings still counts as a success, so result stays positive and the
    // gap is told by the partial entry and an extra line. capturedPartly is read only after a
    // successful save.
    if (result > 0 && ask.save) {
      run.report["partial"] = session.capturedPartly;
      if (session.capturedPartly) {
        run.text << "partial: some settings could not be read; the file holds only those that were\n";
      }
    }
    // A restore can succeed without applying the asked serial number. The entry is written only
    // when one was asked for, so its absence means that none was given or that the restore failed.
    if (result > 0 && !ask.save && !ask.newSerialNumber.empty()) {
      run.report["newSerialNumberApplied"] = !session.newSerialNumberLeftOut;
      if (session.newSerialNumberLeftOut) {
        run.text << "new serial number: not applied; this logger keeps its factory serial number\n";
      }
    }
  }
  // Runs on every path once the session was made, also when connecting or logging in failed, and
  // passes on whether the run had logged in. A failure here shows in the report but doesn't change
  // the command's result.
  run.report["disconnect"] = session.DPDisconnect(run.loggedIn);
  return context.Finish(result, run.report, run.text.str());
}

// Called for each subcommand with the same structure, so both --port options write the same field.
// That can't clash, as only one subcommand is accepted per call.
void AddCommonOptions(CLI::App& command, SettingsAsk& ask) {
  command.add_option("--port", ask.port, "the serial port of the instrument (a name under /dev or a path)")
      ->required()
      ->type_name("PORT");
}

}  // namespace

CliRun SetupSettingsCommand(CLI::App& command) {
  auto ask = std::make_shared<SettingsAsk>();
  // Exactly one of save and restore must be given; without this rule a bare settings command would
  // run as a restore with no port or file.
  command.require_subcommand(1);
  CLI::App* save = command.add_subcommand("save", "save the instrument's settings to a settings file");
  AddCommonOptions(*save, *ask);
  save->add_option("--out", ask->file, "the settings file to write (mode 0600)")->required()->type_name("FILE");
  // The parser calls this when the save subcommand was given, before RunSettings reads the flag.
  // Restore needs no callback because the flag starts as false.
  save->callback([ask] { ask->save = true; });
  CLI::App* restore = command.add_subcommand("restore", "write a settings file's settings to the instrument");
  AddCommonOptions(*restore, *ask);
  restore->add_option("--in", ask->file, "the settings file to read")->required()->type_name("FILE");
  restore->add_option("--new-sn", ask->newSerialNumber, "give the instrument this serial number")
      ->type_name("SN");
  return [ask](CliContext& context) { return RunSettings(context, *ask); };
}
