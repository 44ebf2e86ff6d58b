// Program entry. The window arrives with the operator's window; until then the program only sets
// up its process-wide formats and ends cleanly.
#include <cstdio>

#include "platform/number_format.h"

int main() {
    serwer::InitNumberFormatFromEnvironment();
    std::printf("serwer 2.5\n");
    return 0;
}
