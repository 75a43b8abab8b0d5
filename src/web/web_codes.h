// Result codes of the web services: the version check and the feedback post.
#pragma once

#include <cstdint>

// The web services' tag in the error file.
inline constexpr const char* kWebLogTag = "OrvaWeb";

enum WebResult : int32_t {
  kWebFeedbackSent = 1,        // the service confirmed the feedback
  kWebAttachmentRefused = 0,   // the chosen file could not be attached; nothing was sent
  kWebPostFailed = -1000,      // the feedback post failed or the service did not confirm it
  kWebConnectFailed = -1001,   // the version service could not be reached or answered an error
  kWebAnswerUnreadable = -1002,  // the version service's answer could not be read
};
