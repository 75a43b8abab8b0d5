// A small HTTP/1.1 server on the loopback interface for the web suites. It
// runs in the test's own thread: it is served while the client under test
// runs the event loop for its request. It records every request and answers
// each path with a canned reply (404 for paths it does not know): whole, one
// byte at a time, or without end; over plain TCP or TLS.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RecordedRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

struct CannedReply {
  int status = 200;
  QByteArray body;
  bool silent = false;  // read the request and never answer
  // The body without end: `body`, then blanks for as long as the client
  // reads (no length given; the bytes sent are counted in `endless`).
  bool endless = false;
  int trickleMs = 0;    // send the body one byte every trickleMs
  QByteArray location{};  // a Location header (for a redirection)
  bool held = false;      // answered only at releaseHeld()
};

// Each piece of an endless answer, and the send buffer the server asks the
// system for while it sends one.
inline constexpr qint64 kEndlessPiece = 16384;

// What the server could hand to the system for an endless answer before the
// client closed the connection.
struct EndlessCount {
  qint64 sent = 0;
  bool closed = false;
};

// The certificate and key a TLS server shows.
struct TlsIdentity {
  QSslCertificate certificate;
  QSslKey key;
};

// One part of a multipart/form-data body.
struct FormPart {
  QByteArray disposition;  // the Content-Disposition header's value as sent
  QByteArray name;
  QByteArray fileName;  // empty for a text field
  QByteArray contentType;
  QByteArray body;
};

class LoopbackServer : public QObject {
 public:
  // A plain HTTP server, or an HTTPS one showing `tls`.
  explicit LoopbackServer(const TlsIdentity* tls = nullptr);

  // "http://127.0.0.1:<port>" (https for a TLS server)
  std::string url() const;
  void answer(const QByteArray& path, CannedReply reply) { replies_[path] = std::move(reply); }

  // Runs for every chunk of a request body that arrives, with the bytes so far.
  std::function<void(qint64 received)> onBodyBytes;
  // Runs for every whole request, before it is answered.
  std::function<void(const RecordedRequest& request)> onRequest;

  // Answers the held requests with the replies their paths have now.
  void releaseHeld();
  // Requests held and not answered yet; of them, those the client gave up.
  size_t heldWaiting() const { return held_.size(); }
  size_t heldGivenUp = 0;

  std::vector<RecordedRequest> requests;
  EndlessCount endless;
  qsizetype trickled = 0;  // bytes of the last trickled body sent so far

 private:
  void serve(class QTcpSocket* socket);
  void sendEndless(QTcpSocket* socket, const CannedReply& reply);
  void trickle(QTcpSocket* socket, const CannedReply& reply);

  void send(QTcpSocket* socket, const CannedReply& reply);

  struct HeldRequest {
    QPointer<QTcpSocket> socket;
    QByteArray path;
  };
  std::vector<HeldRequest> held_;
  std::map<const QTcpSocket*, QByteArray> received_;  // each connection's request so far
  std::unique_ptr<QTcpServer> server_;
  bool tls_ = false;
  std::map<QByteArray, CannedReply> replies_;
};

// The parts of a multipart/form-data request, in order; empty when the
// request is not one.
std::vector<FormPart> FormParts(const RecordedRequest& request);

// An address on which nothing listens: a port taken and released again.
std::string ClosedServiceUrl();
