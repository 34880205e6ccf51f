/*
 * Asks for passwords and confirmations on the controlling terminal itself, so redirected standard
 * streams stay free for data. Terminal owns the descriptor, and EchoOff borrows it to change the
 * settings for as long as it lives.
 */
#include "cli/terminal_prompts.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace qm::cli {
namespace {

// Longer input is not a password or answer anyone typed.
constexpr std::size_t kMaxLineLength = 4096;

// Not copyable, since a copy would close the same descriptor twice.
class Terminal {
public:
    // `unavailable` is the message when there is no terminal to ask on.
    explicit Terminal(const char* unavailable)
        : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        // When a constructor throws, the destructor does not run, so close is not called with the
        // failed descriptor.
        if (fd_ < 0) {
            throw std::runtime_error(unavailable);
        }
    }
    ~Terminal() { ::close(fd_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int fd() const { return fd_; }

    // A line as typed, without its line end; at most kMaxLineLength
    // characters are kept.
    std::string ReadLine() const {
        std::string line;
        char c = 0;
        // End of input or a read error ends the line as well. Characters beyond the limit are
        // still read, so the rest of a long line is not left waiting.
        while (::read(fd_, &c, 1) == 1 && c != '\n') {
            if (line.size() < kMaxLineLength) {
                line += c;
            }
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }

    void Write(std::string_view text) const {
        // write may accept only part of the text, so the loop goes on with the remainder.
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
        // ECHONL still echoes the newline, so output after the password starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd_, TCSAFLUSH, &quiet);
    }
    ~EchoOff() { ::tcsetattr(fd_, TCSAFLUSH, &saved_); }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
};

}  // namespace

std::string PasswordFromEnvironmentOrTerminal() {
    // A variable that is set but empty counts as given, and no question is asked.
    if (const char* password = std::getenv("QMR_PASSWORD")) {
        return password;
    }
    const Terminal terminal(
        "an enciphered document needs its password: set QMR_PASSWORD or run qmr on a terminal "
        "to be asked for it");
    terminal.Write("Password: ");
    // Declared after terminal so that it is destroyed first, restoring the settings while the
    // descriptor is still open.
    const EchoOff echo_off(terminal);
    return terminal.ReadLine();
}

bool ConfirmOnTerminal(const std::string& question) {
    const Terminal terminal("there is no terminal to ask for confirmation on; give --yes");
    terminal.Write(question + " [y/N] ");
    std::string answer = terminal.ReadLine();
    for (char& c : answer) {
        // The cast matters because tolower is undefined for negative char values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Anything else, an empty line included, means no.
    return answer == "y" || answer == "yes";
}

}  // namespace qm::cli
