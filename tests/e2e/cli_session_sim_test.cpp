// orvabsl-cli session, run in-process, against virtual instruments.
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "cli_app.h"
#include "sim_session_fixture.h"

namespace {

class CliSessionSimTest : public SimSessionTest {
 protected:
  int Run(const SimOptions& options, std::vector<std::string> args, nlohmann::json* report) {
    sim = std::make_unique<OrvaSim>(options);
    EXPECT_EQ(sim->Start(), 1);
    args.insert(args.begin(), {"orvabsl-cli", "--json", "--log", logPath, "--data-dir", dir.file("data"),
                               "session", "--port", sim->SlaveName()});
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    CliEnvironment environment{&out, &err, {dir.file("no-sysfs"), dir.file("dev")}};
    int status = RunCli(static_cast<int>(argv.size()), argv.data(), environment);
    *report = nlohmann::json::parse(out.str());
    return status;
  }
};

TEST_F(CliSessionSimTest, BatteryAndPostOnAHandReadAndAHygra9) {
  struct Case {
    int type;
    const char* version;
    std::vector<std::string> args;
  } cases[] = {
      {kTypeHR, "1.38", {"--battery", "--post"}},
      {kTypeHG9, "2.10", {"--login", "--battery", "--post"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    nlohmann::json report;
    EXPECT_EQ(Run(Kind(c.type, c.version), c.args, &report), 0) << report.dump();
    EXPECT_EQ(report["result"], 1);
    EXPECT_EQ(report["connect"], 1);
    EXPECT_EQ(report["identity"]["type"], c.type);
    EXPECT_EQ(report["battery"], 1);
    EXPECT_EQ(report["batteryPercent"], 85);
    EXPECT_EQ(report["post"], 1);
    EXPECT_EQ(report["disconnect"], 1);
    if (c.type == kTypeHG9) {
      EXPECT_EQ(report["login"], 1);
    }
  }
  EXPECT_EQ(logText().find("7392"), std::string::npos);
}

}  // namespace
