#include "platform/number_format.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>

namespace serwer {
namespace {
std::atomic<char> g_separator{'.'};
}

void InitNumberFormatFromEnvironment() {
    // newlocale() with "" takes the environment's choice for this one category and leaves the
    // process's own locale alone.
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        g_separator = '.';
        return;
    }
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    g_separator = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
    freelocale(locale);
}

char DecimalSeparator() {
    return g_separator.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char separator) {
    g_separator = separator;
}

}  // namespace serwer
