// What happens before the feedback form opens: the error file is cut to the
// part worth sending, and the service must be reachable.
#pragma once

#include <cstdint>
#include <string>

#include "web_box.h"
#include "web_client.h"

class OrvaLog;

// The tail of the error file that goes with a feedback.
constexpr long kFeedbackErrorFileTail = 32768;

// Cuts a non-empty error file to its last 32768 bytes; an empty (or absent)
// one gets the line "Launching web feedback with an empty error file."
// under the tag `caption` instead.
void PrepareFeedbackErrorFile(OrvaLog& log, const std::string& caption);

// Requests the service's front page, reading its status alone. On failure
// shows the internet access error box naming `siteHost` and returns false.
bool CheckFeedbackService(WebClient& client, const std::string& siteHost, const ShowWebBox& box);
