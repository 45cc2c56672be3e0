#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The host application's end of the intent delivery socket. It accepts
// connections only from processes of its own user and hands each well-formed
// message to a handler, which accepts it or names why not.
class IntentDeliveryListener {
 public:
  struct Message {
    enum class Kind { intent, openURL };
    Kind kind;
    std::string value;  // the intent's type name, or the URL
    bool operator==(const Message&) const = default;
  };
  // Nothing to accept the message, or the reason it is refused.
  using Handler = std::function<std::optional<std::string>(const Message&)>;
  // Where refusals are reported (the host application logs them).
  using Log = std::function<void(const std::string&)>;

  // Binds the socket; nothing, with `error` set, when it cannot (another host
  // application listens, or the directory is not private).
  static std::unique_ptr<IntentDeliveryListener> listen(Log log, std::string& error);
  ~IntentDeliveryListener();
  IntentDeliveryListener(const IntentDeliveryListener&) = delete;
  IntentDeliveryListener& operator=(const IntentDeliveryListener&) = delete;

  // Waits up to `timeoutMilliseconds` for one connection and serves it.
  // True when a connection was served.
  bool serveOne(int timeoutMilliseconds, const Handler& handler);
  // The listening descriptor, for callers that poll several sources.
  int descriptor() const { return fd_; }

 private:
  IntentDeliveryListener(int fd, std::string path, Log log)
      : fd_(fd), path_(std::move(path)), log_(std::move(log)) {}
  void serveConnection(int connection, const Handler& handler);

  int fd_;
  std::string path_;
  Log log_;
};

}  // namespace platform
