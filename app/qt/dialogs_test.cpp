/*
 * Tests the filter conversion of TQtDialogs as plain functions. It then tests the default-suffix
 * behaviour on a real non-native QFileDialog that is set up but never shown. Finally, it checks
 * that Qt's Japanese translations load and that NameButtons renames the Yes and No buttons. Lists
 * reads a name filter the way Qt's dialog does, so the converted patterns can be checked against
 * file names.
 */
#include "app/qt/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTranslator>
#include <algorithm>

#include "app/qt/application.h"
#include "app/qt/qt_string.h"
#include "app/qt/testing/qt_application.h"
#include "app/ui_texts.h"

namespace app {
namespace {

// Whether Qt's file dialog would list `name` under `filter`: the patterns
// are the words inside the last parentheses.
bool Lists(const QString& filter, const QString& name) {
  const qsizetype open = filter.lastIndexOf(u'(');
  // Drops the '(' and the final ')': for "X (a b)" the size is 7 and '(' is at 2, so mid(3, 3)
  // gives "a b".
  const QString patterns = filter.mid(open + 1, filter.size() - open - 2);
  for (const QString& pattern : patterns.split(u' ')) {
    // Each space-separated pattern is tried as a wildcard against the whole name.
    if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
            .match(name)
            .hasMatch())
      return true;
  }
  return false;
}

TEST(DialogsTest, NameFiltersKeepTheTextsAndMatchAnyLetterCase) {
  const QStringList filters = TQtDialogs::NameFilters(ToQString(DialogFilter));
  ASSERT_EQ(filters.size(), 3);
  // Qt shows what precedes the patterns' parentheses.
  EXPECT_TRUE(filters[0].startsWith(QStringLiteral("テキストファイル(*.CSV;*.TSV;*.TXT) (")));
  EXPECT_TRUE(filters[1].startsWith(QStringLiteral("EXCELファイル(*.XLS;*.XLSX;*.XLSM) (")));
  EXPECT_TRUE(filters[2].startsWith(QStringLiteral("すべてのファイル(*.*) (")));

  struct TCase {
    int Filter;
    const char* Name;
    bool Listed;
  };
  // Lower-, upper- and mixed-case names are listed under their own filter and not under another;
  // "*.*" lists names with no dot and with several.
  const TCase cases[] = {
      {0, "words.csv", true},  {0, "WORDS.CSV", true}, {0, "list.Txt", true},
      {0, "book.xls", false},  {1, "book.XLS", true},  {1, "book.xls", true},
      {1, "book.xlsx", true},  {1, "book.XLSM", true},  {1, "book.csv", false},
      {2, "README", true},     {2, "a.b.c", true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Lists(filters[c.Filter], QString::fromUtf8(c.Name)), c.Listed)
        << c.Name << " under " << filters[c.Filter].toStdString();
}

// A name typed without an extension gets that of the chosen filter: "book"
// under the EXCEL filter is saved as book.xls, not as text named "book".
TEST(DialogsTest, ASavedNameWithoutExtensionGetsTheChosenFiltersOne) {
  testing::EnsureQtApplication();
  const QString filter = ToQString(DialogFilter);
  EXPECT_EQ(TQtDialogs::DefaultSuffixes(filter),
            (QStringList{QStringLiteral("csv"), QStringLiteral("xls"), QString()}));
  const QStringList filters = TQtDialogs::NameFilters(filter);
  struct TCase {
    int Filter;
    const char* Typed;
    const char* Saved;
  };
  const TCase cases[] = {
      {1, "book", "book.xls"},     {0, "words", "words.csv"},  {2, "README", "README"},
      {1, "book.xls", "book.xls"}, {1, "list.txt", "list.txt"}, {0, "data.XLS", "data.XLS"},
  };
  for (const TCase& c : cases) {
    QFileDialog dialog(nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDirectory(QDir::tempPath());
    TQtDialogs::AddSuffixOfChosenFilter(dialog, filters, TQtDialogs::DefaultSuffixes(filter));
    dialog.selectNameFilter(filters[c.Filter]);
    // Emitted by hand so the handler connected by AddSuffixOfChosenFilter runs as it would after a
    // user's choice.
    emit dialog.filterSelected(filters[c.Filter]);
    dialog.selectFile(QString::fromUtf8(c.Typed));
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    // selectedFiles gives the full path with the default suffix added to a name without an
    // extension; a name that already has one, even another filter's, is kept.
    EXPECT_EQ(QFileInfo(dialog.selectedFiles().first()).fileName().toStdString(), c.Saved)
        << c.Typed << " under " << c.Filter;
  }
}

TEST(DialogsTest, QtsOwnTextsAndOurButtonsAreJapanese) {
  testing::EnsureQtApplication();
  // Null when Qt's Japanese translation files cannot be loaded.
  QTranslator* translator = InstallJapaneseTranslations(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr)
      << "Qt's Japanese translations are missing (qt6-translations-l10n)";
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList labels{dialog.labelText(QFileDialog::FileName),
                           dialog.labelText(QFileDialog::Accept),
                           dialog.labelText(QFileDialog::Reject)};
  for (const QString& label : labels) {
    SCOPED_TRACE(label.toStdString());
    // A label counts as translated when any character is at U+3000 or above, where the CJK symbols
    // begin.
    EXPECT_TRUE(
        std::any_of(label.begin(), label.end(), [](QChar c) { return c.unicode() >= 0x3000; }));
  }

  QMessageBox box(QMessageBox::Question, {}, {}, QMessageBox::Yes | QMessageBox::No);
  NameButtons(box);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf16(u"はい(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf16(u"いいえ(&N)"));
  // Removed and freed so later tests see Qt's default texts.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace
}  // namespace app
