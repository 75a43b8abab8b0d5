// The HTTP exchange over WinHTTP. Its calls block, each for as long as the
// watcher's patience; they run one after another on a thread of the
// request's own, while the calling thread runs the watcher's Wait, so that
// a window stays responsive and can end the request. The watcher is called
// in the calling thread only, between those calls. The system's certificate
// checks apply as they are (no check is switched off).
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

// How often the calling thread looks whether a call has ended or the request
// was aborted, between turns of its events.
constexpr uint32_t kWaitTurnMs = 10;

// The thread a request's blocking calls run on, one call at a time. What the
// thread uses (the handles, the call and its result) is shared with it, so a
// request that is abandoned while a call blocks leaves the call to end on its
// own: the thread then closes the handles and ends.
class RequestThread {
 public:
  // The thread of a request on `connection` (both handles owned from here).
  RequestThread(std::shared_ptr<Handle> session, HINTERNET connection, HINTERNET request)
      : shared_(std::make_shared<Shared>()) {
    shared_->session = std::move(session);
    shared_->connection = std::make_unique<Handle>(connection);
    shared_->request = std::make_unique<Handle>(request);
    std::thread([shared = shared_] { Serve(*shared); }).detach();
  }
  ~RequestThread() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->quit = true;
    // A call still blocked is cut short where the system allows it.
    if (shared_->calling && shared_->request) shared_->request->Close();
    shared_->changed.notify_all();
  }
  RequestThread(const RequestThread&) = delete;
  RequestThread& operator=(const RequestThread&) = delete;

  // Runs `call` on the thread; meanwhile `wait` runs in the calling thread,
  // turn after turn, until the call ends or `abandon` says the caller no
  // longer waits for it. False when the call failed (its last error is then
  // the calling thread's) or was abandoned. Whatever the call writes must be
  // its own (shared with it), as an abandoned call ends later.
  bool Call(std::function<BOOL()> call, const std::function<void(uint32_t)>& wait,
            const std::function<bool()>& abandon) {
    {
      const std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->call = std::move(call);
      shared_->ended = false;
      shared_->changed.notify_all();
    }
    for (;;) {
      {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->ended) {
          SetLastError(shared_->error);
          return shared_->succeeded;
        }
      }
      if (abandon()) {
        SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
        return false;
      }
      wait(kWaitTurnMs);
    }
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<Handle> session;  // kept open while a call may use it
    std::unique_ptr<Handle> connection;
    std::unique_ptr<Handle> request;
    std::function<BOOL()> call;
    bool calling = false;
    bool ended = false;
    bool succeeded = false;
    DWORD error = 0;
    bool quit = false;
  };

  static void Serve(Shared& shared) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (;;) {
      shared.changed.wait(lock, [&] { return shared.quit || shared.call; });
      if (shared.quit) break;
      std::function<BOOL()> call = std::move(shared.call);
      shared.call = nullptr;
      shared.calling = true;
      lock.unlock();
      const BOOL succeeded = call();
      const DWORD error = GetLastError();
      lock.lock();
      shared.calling = false;
      shared.succeeded = succeeded != FALSE;
      shared.error = error;
      shared.ended = true;
    }
    shared.request.reset();
    shared.connection.reset();
  }

  std::shared_ptr<Shared> shared_;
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
      : session_(std::make_shared<Handle>(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0))) {}

  HttpOutcome Run(const HttpRequest& request, HttpWatcher& watcher) override;
  // Every request that started before this call is ended; one started from
  // the events of a waiting request after it runs as usual.
  void Abort() override { ++aborts_; }

 private:
  // Gives the next blocking call the watcher's patience; false (the request
  // timed out or was aborted) when it should not be made.
  bool MayWait(HINTERNET request, HttpWatcher& watcher, uint64_t abortsAtStart, HttpOutcome* outcome);

  std::shared_ptr<Handle> session_;
  uint64_t aborts_ = 0;
};

// Ends the request with the last WinHTTP error.
HttpOutcome& Fail(HttpOutcome& outcome) {
  const DWORD error = GetLastError();
  // Some implementations report a socket's receive time-out as it is.
  if (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT) outcome.timedOut = true;
  else outcome.error = ErrorText(error);
  return outcome;
}

bool WinHttpExchange::MayWait(HINTERNET request, HttpWatcher& watcher, uint64_t abortsAtStart,
                              HttpOutcome* outcome) {
  if (aborts_ != abortsAtStart) {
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

HttpOutcome WinHttpExchange::Run(const HttpRequest& request, HttpWatcher& watcher) {
  const uint64_t abortsAtStart = aborts_;
  HttpOutcome outcome;
  if (!session_->get()) return Fail(outcome);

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

  HINTERNET connection = WinHttpConnect(session_->get(), host.c_str(), parts.nPort, 0);
  if (!connection) return Fail(outcome);
  const std::wstring method = WideText(request.method);
  HINTERNET http = WinHttpOpenRequest(connection, method.c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (!http) {
    Fail(outcome);
    WinHttpCloseHandle(connection);
    return outcome;
  }
  // From here the request's thread owns the handles and closes them.
  RequestThread thread(session_, connection, http);
  const auto wait = [&watcher](uint32_t ms) { watcher.Wait(ms); };
  const auto abandon = [this, abortsAtStart] { return aborts_ != abortsAtStart; };
  // What a call reads and writes besides the handle: kept alive by the call.
  struct CallData {
    std::string bytes;
    DWORD count = 0;
  };
  const auto blocking = [&](const std::shared_ptr<CallData>& data, std::function<BOOL(CallData&)> call) {
    return thread.Call([data, call = std::move(call)] { return call(*data); }, wait, abandon);
  };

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
  if (!MayWait(http, watcher, abortsAtStart, &outcome)) return outcome;
  if (!blocking(std::make_shared<CallData>(), [http, total](CallData&) {
        return WinHttpSendRequest(http, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, total, 0);
      })) {
    return Fail(outcome);
  }
  constexpr DWORD kPiece = 65536;
  for (DWORD sent = 0; sent < total;) {
    if (!MayWait(http, watcher, abortsAtStart, &outcome)) return outcome;
    const auto data = std::make_shared<CallData>();
    data->bytes = request.body.substr(sent, kPiece);
    if (!blocking(data, [http](CallData& piece) {
          return WinHttpWriteData(http, piece.bytes.data(), static_cast<DWORD>(piece.bytes.size()), &piece.count);
        })) {
      return Fail(outcome);
    }
    sent += data->count;
    watcher.Sent(sent, total);
  }
  if (!MayWait(http, watcher, abortsAtStart, &outcome)) return outcome;
  if (!blocking(std::make_shared<CallData>(), [http](CallData&) { return WinHttpReceiveResponse(http, nullptr); })) {
    return Fail(outcome);
  }

  outcome.answered = true;
  outcome.status = static_cast<int>(HeadNumber(http, WINHTTP_QUERY_STATUS_CODE, 0));
  outcome.reason = HeadText(http, WINHTTP_QUERY_STATUS_TEXT);
  const DWORD unknown = static_cast<DWORD>(-1);
  const DWORD length = HeadNumber(http, WINHTTP_QUERY_CONTENT_LENGTH, unknown);
  const int64_t expected = length == unknown ? -1 : static_cast<int64_t>(length);
  watcher.Head(outcome.status);

  int64_t received = 0;
  while (watcher.Wanted() > 0) {
    if (!MayWait(http, watcher, abortsAtStart, &outcome)) return outcome;
    // Waits for the next bytes, then reads only those: a read of more would
    // wait for all of them, past the watcher's patience when they trickle.
    const auto available = std::make_shared<CallData>();
    if (!blocking(available, [http](CallData& data) { return WinHttpQueryDataAvailable(http, &data.count); })) {
      return Fail(outcome);
    }
    if (available->count == 0) break;  // the whole answer is read
    const auto piece = std::make_shared<CallData>();
    piece->bytes.resize(std::min<size_t>({watcher.Wanted(), available->count, kPiece}));
    if (!blocking(piece, [http](CallData& data) {
          return WinHttpReadData(http, data.bytes.data(), static_cast<DWORD>(data.bytes.size()), &data.count);
        })) {
      return Fail(outcome);
    }
    if (piece->count == 0) break;  // the whole answer is read
    received += piece->count;
    watcher.Loaded(received, expected);
    watcher.Body(std::string_view(piece->bytes.data(), piece->count));
  }
  // Closing the request before its answer is read whole closes its connection.
  return outcome;
}

}  // namespace

std::unique_ptr<HttpExchange> MakeHttpExchange() { return std::make_unique<WinHttpExchange>(); }
