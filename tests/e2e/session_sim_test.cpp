// The protocol session against virtual instruments.
#include <ctime>

#include "channel_codes.h"
#include "protocol_codes.h"
#include "sim_session_fixture.h"

namespace {

// Takes the session through connecting, checking, erasing, setting the clock and disconnecting on
// simulated instruments of several types. Each test connects first; types whose identity says
// needsLogin must also log in before other commands are accepted. Results are checked against the
// return code, the log and the simulator's snapshot, so a call that reports success without
// reaching the instrument is caught.
TEST_F(SimSessionTest, HandReadConnectsAndChecks) {
  InstrumentIdentity identity{};
  ASSERT_EQ(Connect(Kind(kTypeHR, "1.37", [](SimOptions& o) { o.faults.batteryPercent = 12; }), &identity), 1);
  EXPECT_EQ(identity.type, kTypeHR);
  // The version is held as a whole number: "1.37" becomes 137.
  EXPECT_EQ(identity.version, 137u);
  EXPECT_STREQ(identity.versionText, "HR 1.37");
  EXPECT_EQ(session->identity.type, kTypeHR);

  int32_t percent = 0;
  EXPECT_EQ(session->DPCheckBattery(&percent), 1);
  // A charge of 12 percent still returns 1; the figure itself comes back through the pointer.
  EXPECT_EQ(percent, 12);
  EXPECT_EQ(session->DPCheckFirmware(identity.postInit), 1);
  EXPECT_EQ(session->DPEraseData(), 1);
  EXPECT_EQ(sim->Snapshot().dataErases, 1u);

  // The HandRead's clock counts seconds: DeviceTime sets it with "set -sec".
  const long now = static_cast<long>(std::time(nullptr)) + DSTimeZoneOffset() - 946684800L;
  EXPECT_EQ(session->DPSetTime(), 1);
  // The host's time was read before the call and goes on running, so the two may differ by up to 5
  // seconds.
  EXPECT_NEAR(static_cast<double>(sim->Snapshot().clock), static_cast<double>(now), 5.0);
  EXPECT_TRUE(logged("DeviceTime set device orvaseconds to"));

  char sn[16];
  // The length passed is one less than the buffer, which leaves room for the terminating zero that
  // EXPECT_STREQ relies on.
  EXPECT_EQ(session->GetValueString("get -sn", 2000, sn, 15), 1);
  EXPECT_STREQ(sn, "HR1-04417");
  long contrast = 0;
  EXPECT_EQ(session->GetValueLong("get -contr", 2000, &contrast), 1);
  EXPECT_EQ(contrast, 7);
  // An option this instrument does not take is reported as refused, not as an empty text.
  EXPECT_EQ(session->GetValueString("get -lang", 2000, sn, 15), kDeviceRefused);

  EXPECT_EQ(session->DPDisconnect(true), 1);
  // The simulator may notice the release a little after DPDisconnect returns, so this waits up to
  // 2000 ms instead of looking once.
  EXPECT_TRUE(sim->WaitFor([](const SimSnapshot& s) { return !s.hostHolding; }, 2000));
}

TEST_F(SimSessionTest, Hygra9NeedsItsLogin) {
  ConnectTo(Kind(kTypeHG9, "2.10"));
  EXPECT_TRUE(session->identity.needsLogin);
  int32_t percent = 0;
  EXPECT_EQ(session->DPCheckFirmware(false), kDeviceRefused) << "nothing but identification before the login";

  EXPECT_EQ(session->DPLogin(), 1);
  EXPECT_TRUE(sim->Snapshot().loggedIn);
  EXPECT_EQ(session->DPCheckBattery(&percent), 1);
  EXPECT_EQ(session->DPCheckFirmware(false), 1);

  const long now = static_cast<long>(std::time(nullptr)) + DSTimeZoneOffset() - 946684800L;
  EXPECT_EQ(session->DPSetTime(), 1);
  EXPECT_NEAR(static_cast<double>(sim->Snapshot().clock), static_cast<double>(now), 5.0);
  EXPECT_TRUE(logged("DPSetTime set the time to: "));

  EXPECT_EQ(session->DPDisconnect(true), 1);
  EXPECT_FALSE(sim->Snapshot().loggedIn) << "logged out";
  // Neither the log nor the JSON form of the snapshot may contain these digits, even after a full
  // login and logout.
  EXPECT_EQ(logText().find("7392"), std::string::npos) << logText();
  EXPECT_EQ(SnapshotJson(sim->Snapshot()).find("7392"), std::string::npos);
}

TEST_F(SimSessionTest, LoginWithAnotherAccessCode) {
  ConnectTo(Kind(kTypeHMINI, "1.20", [](SimOptions& o) { o.accessCode = "5150"; }));
  EXPECT_EQ(session->DPLogin(), kProtocolLoginFailed) << "the default code is refused";
  // The new code is used by the next DPLogin on the same session; the failed login does not call
  // for a new connection.
  ASSERT_EQ(session->SetAccessCode("5150"), 1);
  EXPECT_EQ(session->DPLogin(), 1);
  EXPECT_EQ(logText().find("5150"), std::string::npos);
}

TEST_F(SimSessionTest, DataEraseByType) {
  struct Case {
    int type;
    void (*set)(SimOptions&);
    int32_t result;
  } cases[] = {
      {kTypeHR, [](SimOptions& o) { o.faults.dataFlashFail = true; }, kProtocolDataFlashFailed},
      {kTypeHCD, nullptr, kProtocolNotForThisType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ConnectTo(Kind(c.type, "1.37", c.set));
    // Counted after connecting, because the connection itself sends lines; only what DPEraseData
    // adds matters.
    const size_t heard = sim->Snapshot().transcript.size();
    EXPECT_EQ(session->DPEraseData(), c.result);
    // Zero in both rows: a failed erase is not counted, and the other type is turned down before
    // any command goes out.
    EXPECT_EQ(sim->Snapshot().dataErases, 0u);
    if (c.result == kProtocolNotForThisType) {
      EXPECT_EQ(sim->Snapshot().transcript.size(), heard) << "nothing is sent";
    }
  }
}

TEST_F(SimSessionTest, InstrumentInItsLoader) {
  InstrumentIdentity identity{};
  // The result is kept for two accepted values, as the loader may be recognised by its answer or
  // by its prompt.
  const int32_t rc = Connect(Kind(kTypeHR, "1.37", [](SimOptions& o) { o.faults.startInLoader = true; }), &identity);
  EXPECT_TRUE(rc == kDeviceLoaderAnswered || rc == kDeviceLoaderPrompt) << rc;
  EXPECT_TRUE(logged("DPConnect found the OrvaBSL listening")) << logText();
  // The loader does not tell the instrument's type, so the session must not claim one.
  EXPECT_EQ(session->identity.type, kTypeUnknown);
}

}  // namespace
