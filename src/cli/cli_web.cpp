/*
 * Gives the web commands a client pointed at the chosen service, and formats message boxes as JSON
 * or text. Prepare loads the stored settings, applies the --service override and hands the address
 * to the client, so it must return true before client() or settings() is used.
 */
#include "cli_web.h"

#include "web_codes.h"
#if ORVA_CLI_QT_SETTINGS
#include "qt_settings_store.h"
#else
#include "registry_settings_store.h"
#endif

// CLI11 writes through the pointer while parsing, so the string must still be alive then.
void AddServiceOption(CLI::App& command, std::string* service) {
  command.add_option("--service", *service, "the web service for this run (default: the WebService setting)")
      ->type_name("URL")
      ->check([](const std::string& url) {
        // For CLI11 an empty string means the value is accepted; other text is the error shown.
        return IsServiceUrl(url) ? std::string() : "not an http or https URL with a host";
      });
}

CliWeb::CliWeb(CliContext& context, const std::string& service)
    : context_(context), serviceOverride_(service), client_(&context.log()) {}

bool CliWeb::Prepare(int* status) {
#if ORVA_CLI_QT_SETTINGS
  settings_ = LoadWebSettings(QtSettingsStore());
#else
  settings_ = LoadWebSettings(RegistrySettingsStore());
#endif
  // Replaces only the address; the other stored settings, such as the recipient, stay in force.
  if (!serviceOverride_.empty()) settings_.service = serviceOverride_;
  // The stored address never passed the option's check, so a bad one is caught here.
  if (!client_.SetService(settings_.service)) {
    *status = context_.Fail(kWebConnectFailed,
                            "the web service " + settings_.service + " is not an http or https URL with a host");
    return false;
  }
  return true;
}

nlohmann::json BoxJson(const WebBox& box) {
  return {{"title", box.caption}, {"kind", static_cast<int>(box.kind)}, {"text", box.text}};
}

std::string BoxText(const WebBox& box) { return box.caption + "\n" + box.text + "\n"; }
