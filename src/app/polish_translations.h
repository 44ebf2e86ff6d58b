#pragma once
// Qt's own texts (Yes/No, OK, the print, page set-up and file dialogs) in Polish, like every other
// text the operator sees. They come from Debian's qt6-translations-l10n.
class QCoreApplication;

namespace serwer {

// Installs Qt's Polish translations into `app`; false when they are not installed on the machine
// (Qt's English texts then stay).
bool InstallPolishTranslations(QCoreApplication& app);

}  // namespace serwer
