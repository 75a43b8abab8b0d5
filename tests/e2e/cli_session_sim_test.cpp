// orvabsl-cli session, run in-process, against virtual instruments.
#include <nlohmann/json.hpp>
#include <vector>

#include "cli_runner.h"
#include "sim_session_fixture.h"

namespace {

// Drives the session command against two kinds of virtual instrument and checks the JSON report
// and exit status of each. Run starts the instrument before it builds the arguments, because the
// port name comes from the running simulator, and hands back both the parsed report and the
// status.
class CliSessionSimTest : public SimSessionTest {
 protected:
  int Run(const SimOptions& options, std::vector<std::string> args, nlohmann::json* report) {
    StartSim(options);
    args.insert(args.begin(), {"--json", "--log", logPath, "session", "--port", sim->PortName()});
    CliOutcome outcome = RunCliOnEmptyMachine(dir, dir.file("data"), std::move(args), &linkClock());
    *report = nlohmann::json::parse(outcome.out);
    return outcome.status;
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
    // Only the HG9 case passes --login, so the login field is expected in its report and not asked
    // of the HandRead's.
    if (c.type == kTypeHG9) {
      EXPECT_EQ(report["login"], 1);
    }
  }
  EXPECT_EQ(logText().find("7392"), std::string::npos);
}

}  // namespace
