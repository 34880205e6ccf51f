/*
 * Gets a password from QMR_PASSWORD or from a line typed on the controlling terminal. Terminal
 * owns the open device, and EchoOff borrows its descriptor to keep echo off for its own lifetime.
 * They must be created in that order, so that echo is restored before the descriptor is closed.
 * The standard streams are not touched and can carry a document meanwhile.
 */
#include "cli/password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace qm::cli {
namespace {

// Longer input is not a password anyone typed; stop reading there.
constexpr std::size_t kMaxPasswordLength = 4096;

class Terminal {
public:
    Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw std::runtime_error(
                "the document is enciphered: set QMR_PASSWORD or run qmr on a terminal to be "
                "asked for the password");
        }
    }
    ~Terminal() { ::close(fd_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int fd() const { return fd_; }

    void Write(std::string_view text) const {
        // One write may take only part of the text; an error ends the loop without a message.
        while (!text.empty()) {
            const ssize_t written = ::write(fd_, text.data(), text.size());
            if (written <= 0) {
                return;
            }
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }

private:
    int fd_;
};

// Echo stays off only while the password is typed, whatever happens.
class EchoOff {
public:
    explicit EchoOff(const Terminal& terminal) : fd_(terminal.fd()) {
        if (::tcgetattr(fd_, &saved_) != 0) {
            throw std::runtime_error("cannot ask for the password: not a terminal");
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The newline is still echoed, so later output starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd_, TCSAFLUSH, &quiet);
    }
    // TCSAFLUSH also drops input not yet read, such as the rest of an overlong line.
    ~EchoOff() { ::tcsetattr(fd_, TCSAFLUSH, &saved_); }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
};

}  // namespace

std::string PasswordFromEnvironmentOrTerminal() {
    // A variable set to nothing still counts as set and gives an empty password without asking.
    if (const char* password = std::getenv("QMR_PASSWORD")) {
        return password;
    }
    const Terminal terminal;
    terminal.Write("Password: ");
    const EchoOff echo_off(terminal);
    std::string password;
    char c = 0;
    while (password.size() < kMaxPasswordLength && ::read(terminal.fd(), &c, 1) == 1 && c != '\n') {
        password += c;
    }
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

}  // namespace qm::cli
