// Qt's own words in Italian once the program has loaded Qt's translations:
// the file chooser of Put Files and a standard button. In a program of its
// own, since the translations stay installed for the rest of the run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/qt/source_file_chooser.h"
#include "app/qt/translations.h"
#include "tests/gui/gui_test_support.h"

namespace velmora {
namespace {

TEST(QtInItalian, TheFileChooserAndTheStandardButtonsSpeakItalian) {
  ASSERT_TRUE(LoadQtItalian()) << "qt6-translations-l10n is not installed";
  QFileDialog dialog;
  SourceFileChooser::SetUp(dialog);
  auto* look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  ASSERT_NE(look_in, nullptr);
  EXPECT_EQ(look_in->text(), QStringLiteral("Cerca in:"));
  QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annulla"));
}

}  // namespace
}  // namespace velmora
