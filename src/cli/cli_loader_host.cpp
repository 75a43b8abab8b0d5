/*
 * Readies a loader host for a command and words its result codes for people. The functions that
 * take exitStatus report a failure through the context and store the status there; on success they
 * leave it untouched. A caller therefore tests the returned code for a negative value first and
 * returns the stored status only then.
 */
#include "cli_loader_host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "port_access.h"

// The construction result is checked even when a file is to replace the built-in image, so a bad
// built-in image ends the command either way.
int32_t PrepareLoaderHost(CliContext& context, OrvaBSLHost& host, const std::string& firmwareFile, int* exitStatus) {
  int32_t rc = host.constructorResult();
  if (rc < 0) {
    *exitStatus = context.Fail(rc, "the built-in firmware image is not usable: " + LoaderResultText(rc));
    return rc;
  }
  if (firmwareFile.empty()) return kBSLOk;
  rc = host.BSLLoadTIFile(firmwareFile);
  if (rc < 0) {
    *exitStatus = context.Fail(rc, "cannot load " + firmwareFile + ": " + LoaderResultText(rc));
    return rc;
  }
  return kBSLOk;
}

// An unset variable leaves the host's word alone and counts as success; one set to an empty string
// is still passed to the host.
int32_t TakeBootWord(OrvaBSLHost& host, std::string* error) {
  const char* word = std::getenv(kBootWordVariable);
  if (!word) return kBSLOk;
  const int32_t rc = host.SetBootGuardWord(word);
  if (rc < 0) *error = std::string(kBootWordVariable) + " must be four letters A-Z";
  return rc;
}

int32_t ApplyBootWord(CliContext& context, OrvaBSLHost& host, int* exitStatus) {
  std::string error;
  const int32_t rc = TakeBootWord(host, &error);
  if (rc < 0) *exitStatus = context.Fail(rc, error);
  return rc;
}

// Named codes are matched before the errno range, since the two overlap: -40 reads "cancelled",
// not the system's text for errno 40. Other codes from -1 to -199 are taken as negated errno
// values, and the rest are shown as a number.
std::string LoaderResultText(int32_t code) {
  switch (code) {
    case kBSLRefused: return "the loader refused a command";
    case kBSLMissingArgument: return "a required argument is missing";
    case kBSLOutOfRange: return "an argument is out of range";
    case kBSLNotConnected: return "no answer from the loader or the port";
    case kBSLNoAttempt: return "nothing was tried (retries 0)";
    case kBSLCancelled: return "cancelled";
    case kBSLNoMemory: return "out of memory";
    case kBSLLoaderActive: return "the loader is already active";
    case kBSLLoaderWaiting: return "the loader is waiting for a connection";
    case kBSLBadFile: return "not a valid TI-Text firmware file";
    case kBSLBadBuiltInImage: return "the built-in firmware image is corrupt";
    case kBSLUnexpectedAnswer: return "unexpected answer from the instrument or loader";
    case kBSLNoLoader: return "the instrument has no working loader";
    default: break;
  }
  if (code < 0 && code > -200) return std::strerror(-code);
  return "error " + std::to_string(code);
}

// The advice carries its own newline, so callers can append the result unconditionally.
std::string PortAccessNote(LineOpenFailure failure, const std::string& port) {
  return failure == LineOpenFailure::NoAccess ? PortAccessAdvice(port) + "\n" : std::string();
}
