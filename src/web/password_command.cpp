/*
 * Reads the password either from a terminal, twice with echo off, or as one line from a pipe. It
 * refuses two different entries or an empty one, then prints the hash line on `output` and
 * guidance on `errors`. The password is held in Secret objects, whose buffers are overwritten when
 * they go out of scope on each return path.
 */
#include "web/password_command.h"

#include <openssl/crypto.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace serwer {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

// Echo off on a terminal for the life of the object.
class HiddenInput {
public:
    explicit HiddenInput(int fd) : fd_(fd) {
        // When the descriptor is not a terminal tcgetattr fails and nothing changes. hidden_ then
        // stays false, so the destructor restores nothing.
        if (::tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSAFLUSH also discards input typed but not yet read, so keystrokes made before the
            // prompt do not become part of the password.
            hidden_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~HiddenInput() {
        if (hidden_) {
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    int fd_;
    termios saved_{};
    bool hidden_ = false;
};

// A line without its line end; nothing at the end of the input.
std::optional<std::string> ReadLine(std::FILE* input) {
    std::string line;
    int c = 0;
    // Bytes are taken one at a time up to '\n', as they come, with no decoding.
    while ((c = std::fgetc(input)) != EOF && c != '\n') {
        line += static_cast<char>(c);
    }
    // A last line without a line end is still returned; only input already at its end yields
    // nothing.
    if (c == EOF && line.empty()) {
        return std::nullopt;
    }
    // One trailing '\r' is dropped, so a line ended by CR LF gives the same password as one ended
    // by LF.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Overwrites the password before its memory is given back.
struct Secret {
    std::string text;
    ~Secret() { OPENSSL_cleanse(text.data(), text.size()); }
};

std::optional<std::string> AskHidden(std::FILE* input, std::FILE* errors, const char* prompt) {
    std::fputs(prompt, errors);
    std::fflush(errors);
    // Echo is off only while this line is read; `hidden` restores it when AskHidden returns.
    const HiddenInput hidden(::fileno(input));
    auto line = ReadLine(input);
    // The Enter the user pressed was not echoed, so a newline is printed to close the prompt line.
    std::fputs("\n", errors);
    return line;
}

}  // namespace

int RunPasswordCommand(std::FILE* input, std::FILE* output, std::FILE* errors, int iterations) {
    Secret password;
    if (::isatty(::fileno(input)) != 0) {
        Secret repeated;
        // End of input becomes an empty password, which is refused below.
        password.text = AskHidden(input, errors, "Hasło do widoku WWW: ").value_or("");
        repeated.text = AskHidden(input, errors, "Powtórz hasło: ").value_or("");
        if (password.text != repeated.text) {
            std::fputs("Hasła różnią się; nic nie zapisano.\n", errors);
            return kExitFailed;
        }
    } else {
        password.text = ReadLine(input).value_or("");
    }
    if (password.text.empty()) {
        std::fputs("Puste hasło; nic nie zapisano.\n", errors);
        return kExitFailed;
    }
    // The hash text carries the method, iterations, salt and hash, so it is all the configuration
    // needs; the password itself is never printed.
    std::fprintf(output, "WWWHaslo=%s\n", MakePasswordHash(password.text, iterations).c_str());
    std::fputs(
        "Wpisz powyższy wiersz do sekcji [Ustawienia] pliku serwer.ini; przy WWWAdres "
        "innym niż 127.0.0.1 przeglądarka poprosi o to hasło.\n",
        errors);
    return kExitDone;
}

}  // namespace serwer
