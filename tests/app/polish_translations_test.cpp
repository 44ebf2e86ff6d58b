/*
 * Checks that InstallPolishTranslations loads Qt's own Polish catalogue into the shared test
 * application, so that the standard buttons of a QDialogButtonBox read "&Tak", "&Nie" and
 * "Anuluj". A failed install stops the test at once, and the message names the package that
 * provides the catalogue.
 */
#include "app/polish_translations.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include "qt_application.h"

namespace serwer::test {
namespace {

TEST(PolishTranslations, QtsOwnButtonsSpeakPolish) {
    ASSERT_TRUE(InstallPolishTranslations(TestApplication()))
        << "qtbase_pl.qm missing: install qt6-translations-l10n";
    // The ampersand in "&Tak" and "&Nie" marks the keyboard accelerator letter. "Anuluj" is
    // expected without one.
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().toStdString(), "&Tak");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().toStdString(), "&Nie");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().toStdString(), "Anuluj");
}

}  // namespace
}  // namespace serwer::test
