#pragma once
// The decimal separator of the process's number format. It is read once at start from the
// environment (LC_ALL, LC_NUMERIC, LANG) without calling setlocale(), so worker threads that
// format numbers never race with a locale change.
namespace serwer {

// Reads the separator of the environment's numeric locale; "." when the locale is C or unknown.
void InitNumberFormatFromEnvironment();
char DecimalSeparator();
// For start-up code and tests that need a given separator.
void SetDecimalSeparator(char separator);

}  // namespace serwer
