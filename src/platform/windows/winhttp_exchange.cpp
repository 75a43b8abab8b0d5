// The HTTP exchange over WinHTTP, in synchronous calls: each blocking call
// may last as long as the watcher's patience, and the watcher is asked again
// between calls. The system's certificate checks apply as they are (no
// check is switched off).
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <string>

#include "http_exchange.h"
#include "wide_text.h"

namespace {

// What the user is told for the failures a request meets.
std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
      return "the operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server name could not be resolved";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "the connection to the server could not be made";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection to the server was reset";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return "the server's certificate was not accepted";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "the secure connection to the server failed";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "the server redirected the request where it may not go";
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      return "the address is not a valid http or https URL";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return "the request was cancelled";
    default:
      return "WinHTTP error " + std::to_string(error);
  }
}

// Closes a WinHTTP handle when it goes.
class Handle {
 public:
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }
  void Close() {
    if (handle_) WinHttpCloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HINTERNET handle_;
};

// A number of the answer's head; `fallback` when it has none.
DWORD HeadNumber(HINTERNET request, DWORD query, DWORD fallback) {
  DWORD value = 0;
  DWORD size = sizeof value;
  const bool found = WinHttpQueryHeaders(request, query | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                                         &value, &size, WINHTTP_NO_HEADER_INDEX);
  return found ? value : fallback;
}

std::string HeadText(HINTERNET request, DWORD query) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return "";
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return "";
  }
  text.resize(size / sizeof(wchar_t));
  return Utf8Text(text);
}

class WinHttpExchange : public HttpExchange {
 public:
  // The user agent comes with each request's headers.
  WinHttpExchange()
      : session_(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                             0)) {}

  HttpOutcome Run(const HttpRequest& request, HttpWatcher& watcher) override;
  void Abort() override { aborted_ = true; }

 private:
  // Gives the next blocking call the watcher's patience; false (the request
  // timed out or was aborted) when it should not be made.
  bool MayWait(HINTERNET request, HttpWatcher& watcher, HttpOutcome* outcome);
  // Ends the request with the last WinHTTP error.
  HttpOutcome& Fail(HttpOutcome& outcome);

  Handle session_;
  bool aborted_ = false;
};

bool WinHttpExchange::MayWait(HINTERNET request, HttpWatcher& watcher, HttpOutcome* outcome) {
  if (aborted_) {
    outcome->error = ErrorText(ERROR_WINHTTP_OPERATION_CANCELLED);
    return false;
  }
  const uint32_t patience = watcher.Patience();
  if (patience == 0) {
    outcome->timedOut = true;
    return false;
  }
  const int ms = static_cast<int>(std::min<uint32_t>(patience, 0x7FFFFFFF));
  WinHttpSetTimeouts(request, ms, ms, ms, ms);
  // The wait for the answer's head has a time-out of its own.
  DWORD headMs = static_cast<DWORD>(ms);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headMs, sizeof headMs);
  return true;
}

HttpOutcome& WinHttpExchange::Fail(HttpOutcome& outcome) {
  const DWORD error = GetLastError();
  // Some implementations report a socket's receive time-out as it is.
  if (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT) outcome.timedOut = true;
  else outcome.error = ErrorText(error);
  return outcome;
}

HttpOutcome WinHttpExchange::Run(const HttpRequest& request, HttpWatcher& watcher) {
  aborted_ = false;
  HttpOutcome outcome;
  if (!session_.get()) return Fail(outcome);

  std::wstring url = WideText(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return Fail(outcome);
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  const Handle connection(WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
  if (!connection.get()) return Fail(outcome);
  const std::wstring method = WideText(request.method);
  Handle handle(WinHttpOpenRequest(connection.get(), method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                   WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  HINTERNET http = handle.get();
  if (!http) return Fail(outcome);
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(http, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  std::wstring headers;
  for (const HttpHeader& header : request.headers) headers += WideText(header.name + ": " + header.value + "\r\n");
  if (!headers.empty() &&
      !WinHttpAddRequestHeaders(http, headers.c_str(), static_cast<DWORD>(-1),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    return Fail(outcome);
  }

  // The body goes in pieces, so that its progress can be told.
  const DWORD total = static_cast<DWORD>(request.body.size());
  if (!MayWait(http, watcher, &outcome)) return outcome;
  if (!WinHttpSendRequest(http, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, total, 0)) {
    return Fail(outcome);
  }
  constexpr DWORD kPiece = 65536;
  for (DWORD sent = 0; sent < total;) {
    if (!MayWait(http, watcher, &outcome)) return outcome;
    const DWORD size = std::min(kPiece, total - sent);
    DWORD written = 0;
    if (!WinHttpWriteData(http, request.body.data() + sent, size, &written)) return Fail(outcome);
    sent += written;
    watcher.Sent(sent, total);
  }
  if (!MayWait(http, watcher, &outcome)) return outcome;
  if (!WinHttpReceiveResponse(http, nullptr)) return Fail(outcome);

  outcome.answered = true;
  outcome.status = static_cast<int>(HeadNumber(http, WINHTTP_QUERY_STATUS_CODE, 0));
  outcome.reason = HeadText(http, WINHTTP_QUERY_STATUS_TEXT);
  const DWORD unknown = static_cast<DWORD>(-1);
  const DWORD length = HeadNumber(http, WINHTTP_QUERY_CONTENT_LENGTH, unknown);
  const int64_t expected = length == unknown ? -1 : static_cast<int64_t>(length);
  watcher.Head(outcome.status);

  std::string piece;
  int64_t received = 0;
  while (watcher.Wanted() > 0) {
    if (!MayWait(http, watcher, &outcome)) return outcome;
    // Waits for the next bytes, then reads only those: a read of more would
    // wait for all of them, past the watcher's patience when they trickle.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(http, &available)) return Fail(outcome);
    if (available == 0) break;  // the whole answer is read
    piece.resize(std::min<size_t>({watcher.Wanted(), available, kPiece}));
    DWORD read = 0;
    if (!WinHttpReadData(http, piece.data(), static_cast<DWORD>(piece.size()), &read)) return Fail(outcome);
    if (read == 0) break;  // the whole answer is read
    received += read;
    watcher.Loaded(received, expected);
    watcher.Body(std::string_view(piece.data(), read));
  }
  // Closing the request before its answer is read whole closes its connection.
  return outcome;
}

}  // namespace

std::unique_ptr<HttpExchange> MakeHttpExchange() { return std::make_unique<WinHttpExchange>(); }
