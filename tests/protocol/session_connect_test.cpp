/*
 * Runs a session through connecting, logging in and disconnecting against a scripted peer, whose
 * responder turns each received command into a reply. The tests compare the returned codes with
 * three traces of the work: the commands the peer received, the log text and the identity the
 * session holds. A session is connected before DPLogin is called, and DPDisconnect ends the
 * exchange. The table tests share one fixture across their cases, so each pass deletes the log and
 * calls renew() before it starts.
 */
#include <cstring>

#include "channel_codes.h"
#include "protocol_codes.h"
#include "session_fixture.h"

namespace {

TEST_F(SessionTest, ConnectIdentifiesTheInstrument) {
  struct Case {
    const char* name;
    ScriptedPeer::Responder instrument;
    int32_t result;
    int8_t type;       // of the identity given back
    uint32_t version;
    bool taken;        // the session holds the identity afterwards
    const char* message;
  } cases[] = {
      {"HandRead", Instrument("HR 1.38"), 1, kTypeHR, 138, true, "DPConnect successfully connected to device"},
      {"comm device", Instrument("HCD 1.00"), 1, kTypeHCD, 100, true, "DPConnect successfully connected to device"},
      {"unknown code", Instrument("XYZ 1.00"), kProtocolNotSupported, kTypeUnknown, 100, false,
       "DPConnect this device must not be supported"},
      {"TL30 1.02", Instrument("TL30 1.02"), kProtocolNotSupported, kTypeTL30, 102, false,
       "DPConnect this firmware version is not supported"},
      {"loader answers '+'", [](const std::string&) -> PeerReply { return "+265+"; }, kDeviceLoaderAnswered,
       kTypeUnknown, 0, false, "DPConnect found the OrvaBSL listening (-80)"},
      {"loader prompt '$'", [](const std::string&) -> PeerReply { return "\r$"; }, kDeviceLoaderPrompt,
       kTypeUnknown, 0, false, "DPConnect found the OrvaBSL listening (-81)"},
      {"echo", [](const std::string& command) -> PeerReply { return command + ">"; }, kProtocolNotSupported,
       kTypeUnknown, 0, false, "DPConnect this device must not be supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases expect the same message, so a log kept from an earlier pass could satisfy the
    // check below.
    std::remove(logPath.c_str());
    renew();
    session->identity.type = kTypeHG9;  // what an earlier connection left
    play(c.instrument);
    // Declared inside the loop and zeroed, so a value filled in by the previous case cannot pass
    // for this one's.
    InstrumentIdentity identity{};
    EXPECT_EQ(connect(&identity), c.result);
    EXPECT_EQ(identity.type, c.type);
    // The version is the number without its point: "HR 1.38" gives 138 and "HCD 1.00" gives 100.
    EXPECT_EQ(identity.version, c.version);
    EXPECT_TRUE(logged(std::string("Orva_protocol: ") + c.message)) << logText();
    if (c.taken) {
      EXPECT_EQ(session->identity.type, c.type);
      EXPECT_EQ(session->identityType, c.type);
      EXPECT_EQ(session->identity.version, c.version);
      EXPECT_STREQ(session->loggerSettings.versionText, identity.versionText);
      EXPECT_EQ(session->loggerSettings.newFirmware, 1);
    } else {
      // Identifying and accepting are separate steps. "TL30 1.02" is reported to the caller as
      // kTypeTL30 with version 102, yet the call fails and the session still holds the HG9 set
      // above.
      EXPECT_EQ(session->identity.type, kTypeHG9) << "a refused instrument leaves the session's identity";
    }
    session->DPDisconnect(false);
  }
}

TEST_F(SessionTest, ConnectNeedsAPortAndAnIdentity) {
  InstrumentIdentity identity{};
  EXPECT_EQ(session->DPConnect(nullptr, 2, 3, &identity), kProtocolMissingArgument);
  EXPECT_EQ(session->DPConnect("", 2, 3, &identity), kProtocolMissingArgument);
  EXPECT_EQ(session->DPConnect(peer.port().c_str(), 2, 3, nullptr), kProtocolMissingArgument);
  // The port and identity are valid here, so the call gets past the argument checks and fails
  // while configuring, with a device code in place of kProtocolMissingArgument.
  EXPECT_EQ(session->DPConnect(peer.port().c_str(), 2, 13, &identity), kDeviceInvalidValue);
  EXPECT_TRUE(logged("DPConnect received error -11 trying to configure Humo_Prototcol"));
}

TEST_F(SessionTest, ConnectToASilentPort) {
  // The port exists but the responder gives an empty reply to whatever it receives, so the failure
  // comes from the missing answer and not from opening the port.
  play([](const std::string&) -> PeerReply { return {}; });
  InstrumentIdentity identity{};
  EXPECT_EQ(session->DPConnect(peer.port().c_str(), 2, 1, &identity), kDeviceNotListening);
  EXPECT_TRUE(logged("DPConnect couldn't connect."));
  // DPDisconnect has not been called, so the failed DPConnect itself must leave the channel
  // closed.
  EXPECT_FALSE(session->channel.isOpen());
}

// An instrument that needs a login: it accepts "login *<code>" followed by
// the line end with `acceptance`, and refuses any other code.
ScriptedPeer::Responder LoginInstrument(std::string versionText, std::string code, std::string acceptance) {
  // The key is the complete command including "\n\r", while logout ends in "\r" alone; a login
  // sent with another line end would not match.
  return Instrument(std::move(versionText),
                    {{"login *" + code + "\n\r", acceptance}, {"logout\r", Prompted("OK")}});
}

TEST_F(SessionTest, LoginWithTheAccessCode) {
  struct Case {
    const char* name;
    ScriptedPeer::Responder instrument;
    std::string accessCode;  // "" keeps the default
    int32_t result;
    // Login commands expected at the peer: one when the first is accepted, three when each is
    // refused, so DPLogin gives up after the third.
    size_t attempts;
  } cases[] = {
      {"HG9 answers OK", LoginInstrument("HG9 2.10", "7392", Prompted("OK")), "", 1, 1},
      {"HMINI answers the code", LoginInstrument("HMINI 1.20", "7392", Prompted("7392")), "", 1, 1},
      {"code from the settings", LoginInstrument("HG9 2.10", "4815", Prompted("OK")), "4815", 1, 1},
      {"wrong code", LoginInstrument("HG9 2.10", "4815", Prompted("OK")), "", kProtocolLoginFailed, 3},
      {"neither OK nor the code", LoginInstrument("HG9 2.10", "7392", "\r>"), "", kProtocolLoginFailed, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(logPath.c_str());
    renew();
    if (!c.accessCode.empty()) {
      // Has to precede DPLogin, which puts the code into the login command.
      ASSERT_EQ(session->SetAccessCode(c.accessCode), 1);
    }
    connectTo(c.instrument);
    EXPECT_TRUE(session->identity.needsLogin);
    EXPECT_EQ(session->DPLogin(), c.result);
    const std::string code = c.accessCode.empty() ? kDefaultAccessCode : c.accessCode;
    EXPECT_EQ(peer.count("login *" + code + "\n\r"), c.attempts);
    EXPECT_TRUE(logged(c.result == 1 ? "DPConnect successfully loged into the device"
                                     : "DPConnect couldn't log into the device"));

    // The logout is expected after a failed login too: DPDisconnect(true) goes by the instrument's
    // need for a login, not by whether one succeeded.
    EXPECT_EQ(session->DPDisconnect(true), 1);
    EXPECT_EQ(peer.count("logout\r"), 1u);
    // Every line, traffic included, is free of the code.
    const std::string text = logText();
    // In the HMINI case the instrument's reply is the code itself, so received text has to be
    // masked as well as the login command sent.
    EXPECT_EQ(text.find(code), std::string::npos) << text;
    EXPECT_EQ(text.find(kDefaultAccessCode), std::string::npos) << text;
  }
}

TEST_F(SessionTest, AccessCodeSetting) {
  EXPECT_EQ(session->SetAccessCode(""), kProtocolInvalidValue);
  EXPECT_EQ(session->SetAccessCode("12a4"), kProtocolInvalidValue);
  // The code is placed inside a command line, where a carriage return would end the command early.
  EXPECT_EQ(session->SetAccessCode("1234\r"), kProtocolInvalidValue);
  EXPECT_EQ(session->SetAccessCode("123456789"), kProtocolInvalidValue);
  // Leading zeros are accepted, and the code is sent as text, so it must not be turned into a
  // number on the way.
  EXPECT_EQ(session->SetAccessCode("0042"), 1);
}

TEST_F(SessionTest, DisconnectLogsOutOnlyWhereALoginIsNeededAndAsked) {
  // This instrument needs a login, so the false passed to DPDisconnect is what holds the logout
  // back.
  connectTo(LoginInstrument("HG9 2.10", "7392", Prompted("OK")));
  EXPECT_EQ(session->DPDisconnect(false), 1);
  EXPECT_EQ(peer.count("logout\r"), 0u);

  // The reverse case: logout is asked for and the instrument would answer it, but a HandRead needs
  // no login, so none is sent.
  connectTo(Instrument("HR 1.38", {{"logout\r", Prompted("OK")}}));
  EXPECT_EQ(session->DPDisconnect(true), 1);
  EXPECT_EQ(peer.count("logout\r"), 0u);
  EXPECT_FALSE(session->channel.isOpen());
  EXPECT_EQ(session->identity.type, kTypeHR) << "the identity outlives the connection";
}

}  // namespace
