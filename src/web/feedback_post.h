// Sending a feedback to the service: a multipart form with the text fields
// in order, the files always attached and the file the user chose.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "feedback_form.h"
#include "multipart_form.h"
#include "web_box.h"
#include "web_client.h"

// The path the feedback is posted to.
inline constexpr const char* kFeedbackPath = "/php-bin/app_feedback.php";

// Adds a file part named after the file (without its folder), carrying the
// full path as its file name and the content type of its extension. The file
// is read once, now, at most one byte past the feedback's file size limit; a
// file larger than the limit (it may have grown since it was chosen), a
// symbolic link or anything but a regular file is refused. On failure shows
// the file size or file error box through `report` when it is given and
// returns false.
bool AttachFile(MultipartForm& form, const std::string& path, const ShowWebBox* report);

// Posts the fields, each non-empty entry of `alwaysAttached` (unreported)
// and `chosenFile` when not empty (reported through `box`). Returns 1 when
// the service's reply confirms the feedback, 0 when the chosen file could
// not be attached (nothing is sent), -1000 otherwise with `error` set to
// what went wrong ("" when the service simply did not confirm).
int32_t PostFeedback(WebClient& client, const std::vector<FeedbackField>& fields,
                     const std::array<std::string, 3>& alwaysAttached, const std::string& chosenFile,
                     const ShowWebBox& box, WebWorkListener* listener, std::string* error);
