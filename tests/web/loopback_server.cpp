/*
 * Accepts loopback connections, collects each socket's bytes until a request is whole, records it
 * and sends the reply registered for its path. New data leads to serve(), which parses it, calls
 * the test's hooks and either parks the socket in held_ or hands it to send(), where the form of
 * the answer is chosen. The server works on signals in one thread, so its buffers and counters
 * need no locks, but it answers only while that thread runs its event loop. FormParts splits a
 * recorded multipart body for the tests to check.
 */
#include "loopback_server.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

// Reads a parameter ("name", "filename", "boundary") of a header value.
QByteArray HeaderParameter(const QByteArray& value, const QByteArray& parameter) {
  const QByteArray key = parameter + "=";
  qsizetype at = 0;
  while ((at = value.indexOf(key, at)) >= 0) {
    // A whole parameter name: "name" must not match the end of "filename".
    if (at == 0 || value[at - 1] == ' ' || value[at - 1] == ';') break;
    // Goes past a rejected match. In form-data; filename="a" the key name= is found once, after
    // "file", so the next search ends at -1 and the result is empty.
    at += key.size();
  }
  if (at < 0) return {};
  at += key.size();
  // A quoted value runs to the next quote and may hold a semicolon; an unquoted one ends at the
  // semicolon or at the end of the header.
  if (at < value.size() && value[at] == '"') {
    const qsizetype end = value.indexOf('"', at + 1);
    return value.mid(at + 1, end - at - 1);
  }
  const qsizetype end = value.indexOf(';', at);
  return value.mid(at, end < 0 ? -1 : end - at).trimmed();
}

QByteArray Head(const CannedReply& reply, bool withLength) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\nContent-Type: text/plain\r\n";
  // Without a length the client has to read until the connection closes, which is what lets an
  // endless body go on.
  if (withLength) head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  if (!reply.location.isEmpty()) head += "Location: " + reply.location + "\r\n";
  return head + "Connection: close\r\n\r\n";
}

}  // namespace

LoopbackServer::LoopbackServer(const TlsIdentity* tls) : tls_(tls != nullptr) {
  if (tls) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tls->certificate);
    configuration.setPrivateKey(tls->key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    server_ = std::move(server);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  // Port 0 lets the system pick a free port, which url() then reads back.
  server_->listen(QHostAddress::LocalHost, 0);
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
    // Several connections may be waiting at one signal, so the queue is emptied.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      // The pointer serves only as a key here. Erasing it keeps a later socket at the same address
      // from inheriting old bytes. Sockets destroyed along with server_ still find the map,
      // because server_ is declared after received_ and so goes first.
      QObject::connect(socket, &QObject::destroyed, this, [this, socket] { received_.erase(socket); });
    }
  });
}

std::string LoopbackServer::url() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_->serverPort());
}

void LoopbackServer::serve(QTcpSocket* socket) {
  // Appended in place: an upload of megabytes arrives in many pieces.
  QByteArray& buffer = received_[socket];
  buffer += socket->readAll();
  const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
  // The head is not complete yet; the bytes stay in the buffer until the next readyRead.
  if (headEnd < 0) return;

  RecordedRequest request;
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
  request.method = requestLine.value(0);
  request.path = requestLine.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // Lower-case names make the lookups independent of how the client writes them. If a header is
    // repeated, the last value stays.
    if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
  }
  // A request without this header counts as having no body, so a GET is whole as soon as its head
  // is.
  const qsizetype length = request.headers.value("content-length", "0").toLongLong();
  const qsizetype received = buffer.size() - headEnd - 4;
  if (onBodyBytes && length > 0) onBodyBytes(received);
  if (received < length) return;

  request.body = buffer.mid(headEnd + 4, length);
  // Emptied before the hook and the reply, so that the finished request cannot be parsed again.
  buffer.clear();
  requests.push_back(request);
  if (onRequest) onRequest(request);

  // Looked up after onRequest, so the hook can still change the reply to this very request.
  auto known = replies_.find(request.path);
  const CannedReply reply = known != replies_.end() ? known->second : CannedReply{404, "no such page"};
  if (reply.held) {
    held_.push_back({socket, request.path});
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      const auto waiting = std::find_if(held_.begin(), held_.end(), [socket](const HeldRequest& h) { return h.socket == socket; });
      // A request that releaseHeld() has answered is no longer listed, so its normal disconnect is
      // not counted as given up.
      if (waiting == held_.end()) return;
      held_.erase(waiting);
      ++heldGivenUp;
    });
    return;
  }
  send(socket, reply);
}

void LoopbackServer::releaseHeld() {
  std::vector<HeldRequest> waiting;
  // Emptying held_ first keeps a disconnect during the sends from changing the list being walked
  // or raising heldGivenUp.
  waiting.swap(held_);
  for (const HeldRequest& h : waiting) {
    if (!h.socket) continue;
    auto known = replies_.find(h.path);
    // send() does not look at the held flag, so the request is answered even if its path's reply
    // is still marked as held.
    send(h.socket, known != replies_.end() ? known->second : CannedReply{404, "no such page"});
  }
}

void LoopbackServer::send(QTcpSocket* socket, const CannedReply& reply) {
  // The connection stays open without a byte, so the client has to end the wait itself.
  if (reply.silent) return;
  if (reply.endless) return sendEndless(socket, reply);
  if (reply.trickleMs > 0) return trickle(socket, reply);
  socket->write(Head(reply, true) + reply.body);
  // Qt closes the socket only after the data still waiting in it has been written.
  socket->disconnectFromHost();
}

void LoopbackServer::sendEndless(QTcpSocket* socket, const CannedReply& reply) {
  endless = EndlessCount{};
  // A small send buffer: what the system holds on the server's side stays small.
  socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kEndlessPiece);
  const QByteArray filler(kEndlessPiece, ' ');
  // Keeps one piece waiting in the socket, generated as the system takes the last.
  const auto more = [socket, filler] {
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kEndlessPiece) {
      socket->write(filler);
    }
  };
  QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this, more](qint64 written) {
    // Bytes reported after the close are not counted, so sent stays at what went out before it.
    if (endless.closed) return;
    endless.sent += written;
    more();
  });
  const auto closed = [this] { endless.closed = true; };
  QObject::connect(socket, &QTcpSocket::disconnected, this, closed);
  QObject::connect(socket, &QTcpSocket::errorOccurred, this, closed);
  socket->write(Head(reply, false) + reply.body);
  // The head and body leave less than one piece waiting when the body is short, so the first
  // filler is queued at once; bytesWritten then keeps the supply going.
  more();
}

void LoopbackServer::trickle(QTcpSocket* socket, const CannedReply& reply) {
  socket->write(Head(reply, true));
  trickled = 0;
  // As a child of the socket the timer is deleted with it and cannot fire on a dead connection.
  auto* timer = new QTimer(socket);
  QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, body = reply.body] {
    // The close comes one tick after the last byte: with 3 bytes and 10 ms, they go out at about
    // 10, 20 and 30 ms and the close follows at 40.
    if (trickled >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
      timer->stop();
      socket->disconnectFromHost();
      return;
    }
    socket->write(body.mid(trickled++, 1));
  });
  timer->start(reply.trickleMs);
}

std::vector<FormPart> FormParts(const RecordedRequest& request) {
  const QByteArray type = request.headers.value("content-type");
  if (!type.startsWith("multipart/form-data")) return {};
  const QByteArray delimiter = "--" + HeaderParameter(type, "boundary");
  std::vector<FormPart> parts;
  qsizetype at = request.body.indexOf(delimiter);
  while (at >= 0) {
    const qsizetype start = at + delimiter.size();
    if (request.body.mid(start, 2) == "--") break;  // the closing delimiter
    // The CR LF before a delimiter belongs to the delimiter, so searching for both together keeps
    // it out of the part's body.
    const qsizetype next = request.body.indexOf("\r\n" + delimiter, start);
    // A part with no delimiter after it is incomplete and is left out.
    if (next < 0) break;
    const QByteArray raw = request.body.mid(start + 2, next - start - 2);  // after the CR LF
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    FormPart part;
    for (const QByteArray& line : raw.left(headEnd).split('\n')) {
      const QByteArray header = line.trimmed();
      if (header.toLower().startsWith("content-disposition:")) {
        part.disposition = header.mid(header.indexOf(':') + 1).trimmed();
        part.name = HeaderParameter(header, "name");
        part.fileName = HeaderParameter(header, "filename");
      } else if (header.toLower().startsWith("content-type:")) {
        part.contentType = header.mid(header.indexOf(':') + 1).trimmed();
      }
    }
    part.body = raw.mid(headEnd + 4);
    parts.push_back(part);
    // Skips that CR LF, so at is again on the first dash of a delimiter.
    at = next + 2;
  }
  return parts;
}

std::string ClosedServiceUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // Read before close(), after which serverPort() would give 0.
  const quint16 port = probe.serverPort();
  probe.close();
  return "http://127.0.0.1:" + std::to_string(port);
}
