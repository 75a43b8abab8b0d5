/*
 * Runs ser2net as a child process: Start finds the program, settles on a port, writes the
 * configuration, forks, and polls until the port is taken or the child has ended. The process id
 * is the state that links the methods: above 0 a child is running and has to be reaped, which
 * Start does on an early exit and Stop, also called by the destructor, does otherwise. The port
 * survives a Stop, so the port name stays valid across restarts.
 */
#include "ser2net_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The failure text in Start says "5 s", so the two change together.
constexpr int kStartMs = 5000;

std::string FindSer2net() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    for (std::string folder; std::getline(list, folder, ':');) folders.push_back(folder);
  }
  // The sbin folders are often not in an ordinary user's PATH; they come last, so a program found
  // through PATH wins.
  folders.insert(folders.end(), {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/ser2net";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A loopback port nothing listens on now.
uint16_t FreePort() {
  // Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The result is
  // 0 when either call fails, which Start reports.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(s);
  return port;
}

// Whether something listens on the port, told without connecting (a
// connection would make ser2net open its device): the port cannot be bound.
bool Listening(uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // With SO_REUSEADDR, connections of an earlier run still in TIME_WAIT do not block the bind, so
  // after a restart they are not mistaken for a listener.
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(port);
  // errno is read before close can change it; a bind that fails for another reason does not count
  // as listening.
  const bool taken = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
  ::close(s);
  return taken;
}

}  // namespace

Ser2netServer::Ser2netServer(std::string device, std::string folder, Protocol protocol)
    : device_(std::move(device)), folder_(std::move(folder)), protocol_(protocol) {}

Ser2netServer::~Ser2netServer() { Stop(); }

std::string Ser2netServer::PortName() const {
  return std::string(protocol_ == Protocol::Rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" + std::to_string(port_);
}

std::string Ser2netServer::Output() const {
  std::ifstream in(folder_ + "/ser2net.out");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Ser2netServer::Start() {
  if (running()) return std::string();
  const std::string program = FindSer2net();
  if (program.empty()) return "ser2net is not installed (scripts/setup installs it)";
  if (port_ == 0) port_ = FreePort();
  if (port_ == 0) return "no free loopback port";
  ::mkdir(folder_.c_str(), 0700);
  const std::string config = folder_ + "/ser2net.yaml";
  {
    // The inner block closes the stream, so the configuration is fully written before the child
    // reads it.
    std::ofstream out(config);
    out << "%YAML 1.1\n---\n"
        << "connection: &instrument\n"
        << "    accepter: " << (protocol_ == Protocol::Rfc2217 ? "telnet(rfc2217),tcp" : "tcp")
        << ",127.0.0.1," << port_ << "\n"
        << "    connector: serialdev," << device_ << ",9600n81,local\n"
        << "    options:\n"
        << "      chardelay: false\n";
  }
  const std::string output = folder_ + "/ser2net.out";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  // The child must leave through execl or _exit: returning would run the test a second time, and a
  // plain exit would run the parent's exit handlers and flush its copied buffers.
  if (pid == 0) {
    // The file is appended to, so Output also holds what earlier starts printed. The descriptor
    // closes at execl, but its dup2 copies on standard output and error stay open.
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
    }
    // -n: stay in the foreground; -u: no UUCP lock files.
    ::execl(program.c_str(), "ser2net", "-n", "-u", "-c", config.c_str(), "-P", (folder_ + "/ser2net.pid").c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Listening(port_)) return std::string();
    int status = 0;
    // A child that ended is reaped here, and clearing pid_ keeps Stop from signalling a number the
    // system may have given to another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "ser2net ended at its start: " + Output();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stopping first lets the message include what ser2net printed while ending.
  Stop();
  return "ser2net did not listen on port " + std::to_string(port_) + " within 5 s: " + Output();
}

void Ser2netServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // 300 tries of 10 ms give it about 3 s to end on SIGTERM; after that SIGKILL cannot be ignored,
  // so the blocking wait that follows gets its exit.
  for (int i = 0; i < 300; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}
