// Shared pieces of the web suites: a loopback server with a client pointed
// at it, a log in a temporary folder, and message boxes answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "orva_log.h"
#include "temp_dir.h"
#include "web_box.h"
#include "web_client.h"

// Records every box and answers the questions from a queue (No when it runs out).
struct ScriptedBoxes {
  std::vector<WebBox> shown;
  std::deque<bool> answers;

  ShowWebBox handler() {
    return [this](const WebBox& box) {
      shown.push_back(box);
      if (!box.askYesNo || answers.empty()) return false;
      const bool answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
};

class WebFixture : public ::testing::Test {
 protected:
  TempDir dir;
  OrvaLog log{dir.file("errors.txt"), kLogDetail};
  LoopbackServer server;
  WebClient client{&log};
  ScriptedBoxes boxes;

  void SetUp() override { ASSERT_TRUE(client.SetService(server.url())); }
};
