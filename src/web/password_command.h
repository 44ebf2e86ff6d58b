#pragma once
// `serwer haslo`: makes the WWWHaslo line for "serwer.ini" from a password, so the password
// itself is never written anywhere. On a terminal the password is asked twice without echo;
// otherwise it is the first line of the standard input (for scripts).
#include <cstdio>

#include "web/password_hash.h"

namespace serwer {

inline constexpr char kPasswordCommandWord[] = "haslo";

// Prints "WWWHaslo=<hash>" on `output`; prompts and messages go to `errors`. Returns the exit
// status: 0 done, 1 an empty password, two different ones or nothing to read.
int RunPasswordCommand(std::FILE* input, std::FILE* output, std::FILE* errors,
                       int iterations = kPasswordHashIterations);

}  // namespace serwer
