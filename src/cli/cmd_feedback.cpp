// orvabsl-cli feedback --name N --message TEXT [...]: sends a feedback as the
// feedback form does: the form's checks in their order, the error file cut
// to its tail and attached, the chosen file, the post, and the box the
// window would show afterwards.
#include <map>
#include <memory>
#include <string>

#include "builtin_image.h"
#include "cli_commands.h"
#include "cli_web.h"
#include "computer_information.h"
#include "data_folder.h"
#include "feedback_form.h"
#include "feedback_opening.h"
#include "feedback_post.h"
#include "files.h"
#include "folders.h"
#include "web_codes.h"

namespace {

const std::map<std::string, int> kTypeWords = {{"general", 0}, {"feature", 1}, {"bug", 2}, {"other", 3}};
const std::map<std::string, int> kRespondWords = {
    {"none", 0}, {"email", 1}, {"morning", 2}, {"midday", 3}, {"afternoon", 4}};

struct FeedbackOptions {
  FeedbackEntry entry;
  std::string service;
};

// Ends the command with the box the window would show; only a sent feedback exits 0.
int FinishWithBox(CliContext& context, int32_t result, const WebBox& box) {
  const bool sent = result == kWebFeedbackSent;
  if (context.json()) {
    // A file name in the box may hold bytes that are not UTF-8: they are replaced.
    context.out() << nlohmann::json{{"result", result}, {"box", BoxJson(box)}}.dump(
                         -1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n';
  } else {
    (sent ? context.out() : context.err()) << BoxText(box);
  }
  return sent ? kCliExitOk : kCliExitFailed;
}

int RunFeedback(CliContext& context, const FeedbackOptions& options) {
  const FeedbackEntry& entry = options.entry;
  // The file dialog refuses a file above the limit before the form is sent.
  if (!entry.sendFile.empty()) {
    uint64_t size = 0;
    const int32_t error = FileSize(entry.sendFile, &size);
    const std::string name = FileNameOf(entry.sendFile);
    if (auto problem = error != 0 ? std::nullopt : FileSizeProblem(name, static_cast<int64_t>(size))) {
      return FinishWithBox(context, kWebAttachmentRefused, *problem);
    }
  }
  // A failed check sends nothing: result 0.
  if (auto problem = CheckFeedbackEntry(entry)) return FinishWithBox(context, 0, problem->box);

  CliWeb web(context, options.service);
  int status = kCliExitOk;
  if (!web.Prepare(&status)) return status;

  const std::string caption = UpdaterCaption();
  PrepareFeedbackErrorFile(context.log(), caption);
  FeedbackInfo info;
  info.productName = caption;
  info.versionText = EmbeddedFirmwareImage().description;
  info.defaultRecipient = web.settings().recipient;
  info.alwaysAttached = {context.log().fileName(), "", ""};

  const auto fields =
      FeedbackFields(info, entry, ProgramFile(), ComputerInformation());
  WebBox attachError;
  std::string error;
  const int32_t result = PostFeedback(web.client(), fields, info.alwaysAttached, entry.sendFile,
                                      [&attachError](const WebBox& box) {
                                        attachError = box;
                                        return false;
                                      },
                                      nullptr, &error);
  const std::string typeWord = FeedbackTypeAt(entry.feedbackType).word;
  if (result == kWebFeedbackSent) return FinishWithBox(context, result, FeedbackSentBox(typeWord));
  if (result == kWebAttachmentRefused) return FinishWithBox(context, result, attachError);
  return FinishWithBox(context, result, FeedbackFailedBox(typeWord, error));
}

}  // namespace

CliRun SetupFeedbackCommand(CLI::App& command) {
  auto options = std::make_shared<FeedbackOptions>();
  FeedbackEntry& entry = options->entry;
  command.add_option("--name", entry.name, "your name")->required();
  command.add_option("--message", entry.description, "the feedback")
      ->required()
      ->type_name("TEXT")
      ->check(CLI::Validator(
          [](std::string& text) {
            return text.size() <= kFeedbackDescriptionMax ? std::string()
                                                          : "at most " + std::to_string(kFeedbackDescriptionMax) +
                                                                " characters";
          },
          "", ""));
  command.add_option("--email", entry.email, "your email address")->type_name("E");
  command.add_option("--phone", entry.telephone, "your telephone number, with area code")->type_name("P");
  command.add_option("--company", entry.company, "your company's name")->type_name("C");
  command.add_option("--type", entry.feedbackType, "the type of feedback (default: general)")
      ->transform(CLI::CheckedTransformer(kTypeWords));
  command.add_option("--respond-via", entry.respondVia, "how Orvalis should respond (default: email)")
      ->transform(CLI::CheckedTransformer(kRespondWords));
  command.add_option("--to", entry.emailTo, "your Orvalis representative's email address")->type_name("ADDRESS");
  command.add_option("--attach", entry.sendFile, "a file to send with the feedback (up to 8 MB)")->type_name("FILE");
  AddServiceOption(command, &options->service);
  return [options](CliContext& context) { return RunFeedback(context, *options); };
}
