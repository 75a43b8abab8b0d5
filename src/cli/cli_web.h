// What the web commands of orvabsl-cli share: the service settings with a
// --service override, and how a box the window would show is printed.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_context.h"
#include "web_box.h"
#include "web_client.h"
#include "web_settings.h"

// Adds --service URL (checked to be an http or https URL with a host).
void AddServiceOption(CLI::App& command, std::string* service);

class CliWeb {
 public:
  // `service` overrides the setting when not empty.
  CliWeb(CliContext& context, const std::string& service);

  // False (after reporting it) when the service setting is not a usable URL.
  bool Prepare(int* status);

  WebClient& client() { return client_; }
  const WebSettings& settings() const { return settings_; }

 private:
  CliContext& context_;
  std::string serviceOverride_;
  WebSettings settings_;
  WebClient client_;
};

// A box as JSON: "title", "kind", "text".
nlohmann::json BoxJson(const WebBox& box);
// A box as text: its title on one line, then its text.
std::string BoxText(const WebBox& box);
