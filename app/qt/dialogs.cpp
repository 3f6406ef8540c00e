/*
 * Implements TDialogs with Qt's message boxes and file dialog. Warning, Question and Error go
 * through RunBox, which shows plain text with CR LF turned into line breaks, titles the box with
 * the program's name and names its buttons in Japanese; AskToSave builds its three buttons itself.
 * OpenFile and SaveFile share RunFileDialog, which turns the program's pipe-separated filter into
 * Qt name filters and remembers the last accepted name and filter separately for opening and for
 * saving. A save dialog also adds the chosen filter's extension to a name typed without one.
 */
#include "app/qt/dialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt/qt_string.h"
#include "app/ui_texts.h"

namespace app {

namespace {

// CR LF marks a line break in the program's texts.
QString BoxText(QString text) {
  // Only CR LF pairs change: "a\r\nb" becomes two lines, while a lone CR stays as it is.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

}  // namespace

void NameButtons(QMessageBox& box) {
  // Named as a Japanese system names them in its own boxes.
  static const std::pair<QMessageBox::StandardButton, QString> names[] = {
      {QMessageBox::Ok, QStringLiteral("OK")},
      {QMessageBox::Yes, QString::fromUtf16(u"はい(&Y)")},
      {QMessageBox::No, QString::fromUtf16(u"いいえ(&N)")},
  };
  // box.button gives null for a button the box lacks, so a box with OK alone renames only OK.
  for (const auto& [button, name] : names)
    if (QAbstractButton* shown = box.button(button)) shown->setText(name);
}

namespace {

int RunBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
           const QString& details = {}) {
  QMessageBox box(icon, ToQString(AppName), BoxText(text), buttons, parent);
  // Plain text keeps a message containing '<' from being read as markup.
  box.setTextFormat(Qt::PlainText);
  if (!details.isEmpty()) box.setDetailedText(details);
  NameButtons(box);
  box.setDefaultButton(defaultButton);
  // Esc answers No where the box has No, so a Question dismissed with Esc returns false; otherwise
  // Esc answers OK.
  box.setEscapeButton(buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok);
  return box.exec();
}

// "*.CSV" as "*.[cC][sS][vV]": Qt's pattern matching follows the file
// system's letter case, the program's filters do not.
QString AnyCasePattern(const QString& pattern) {
  // "*.*" would list only names with a dot; "*" also lists names like README.
  if (pattern == QStringLiteral("*.*")) return QStringLiteral("*");
  QString result;
  for (QChar c : pattern) {
    // Only letters with two cases are bracketed: "*.Csv" becomes "*.[cC][sS][vV]", while kana,
    // digits and wildcards are copied as they are.
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      result += u'[';
      result += c.toLower();
      result += c.toUpper();
      result += u']';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

void TQtDialogs::Warning(QWidget* parent, const QString& text) {
  RunBox(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool TQtDialogs::Question(QWidget* parent, const QString& text) {
  return RunBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No) == QMessageBox::Yes;
}

TSaveAnswer TQtDialogs::AskToSave(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, ToQString(AppName), BoxText(text), QMessageBox::NoButton,
                  parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* save = box.addButton(QString::fromUtf16(u"保存(&S)"), QMessageBox::AcceptRole);
  QPushButton* dontSave =
      box.addButton(QString::fromUtf16(u"保存しない(&N)"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QString::fromUtf16(u"キャンセル"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  // Any outcome but the two named buttons, including Esc and the cancel button, answers Cancel.
  if (box.clickedButton() == save) return TSaveAnswer::Save;
  if (box.clickedButton() == dontSave) return TSaveAnswer::DontSave;
  return TSaveAnswer::Cancel;
}

void TQtDialogs::Error(QWidget* parent, const QString& text, const QString& details) {
  RunBox(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok, details);
}

std::optional<QString> TQtDialogs::OpenFile(QWidget* parent, const TFileDialogOptions& options) {
  return RunFileDialog(parent, options, false, open_);
}

std::optional<QString> TQtDialogs::SaveFile(QWidget* parent, const TFileDialogOptions& options) {
  return RunFileDialog(parent, options, true, save_);
}

void TQtDialogs::Execute(QDialog& dialog) {
  dialog.exec();
}

QStringList TQtDialogs::NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  // Parts pair up as description and patterns; a final unpaired part is ignored.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    // Empty patterns are dropped and each one is trimmed: "*.CSV; *.TXT" gives "*.[cC][sS][vV]
    // *.[tT][xX][tT]".
    for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
      patterns << AnyCasePattern(pattern.trimmed());
    // Qt shows the text before the last parenthesis and matches the patterns inside it.
    filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

QStringList TQtDialogs::DefaultSuffixes(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList suffixes;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Walks the same pairs as NameFilters, so each suffix sits at its filter's index; only the
    // first pattern counts.
    const QString first = parts[i + 1].split(u';').first().trimmed();
    const QString extension = first.mid(2);
    // A plain extension has no wildcard: "*.*" leaves "*" and so gets an empty suffix.
    const bool plain = first.startsWith(QStringLiteral("*.")) && !extension.isEmpty() &&
                       !extension.contains(u'*') && !extension.contains(u'?');
    suffixes << (plain ? extension.toLower() : QString());
  }
  return suffixes;
}

void TQtDialogs::AddSuffixOfChosenFilter(QFileDialog& dialog, const QStringList& nameFilters,
                                         const QStringList& suffixes) {
  // The lists are copied into the lambda because it runs after this call returns; the dialog is
  // the connection's context, so the connection ends with the dialog.
  auto follow = [&dialog, nameFilters, suffixes](const QString& chosen) {
    const qsizetype index = nameFilters.indexOf(chosen);
    // A filter not in the list, or one beyond the suffixes, clears the suffix.
    dialog.setDefaultSuffix(index >= 0 && index < suffixes.size() ? suffixes[index] : QString());
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
  // Applied at once for the filter already selected, since the signal only covers later choices.
  follow(dialog.selectedNameFilter());
}

std::optional<QString> TQtDialogs::RunFileDialog(QWidget* parent, const TFileDialogOptions& options,
                                                 bool save, TMemory& memory) {
  QFileDialog dialog(parent, ToQString(options.Title));
  // Qt's own dialog shows the filter descriptions exactly as given.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(ToQString(options.Filter));
  dialog.setNameFilters(filters);
  // A negative StartFilter means the program gives none, so the remembered filter is used; both
  // values are 0 or more, so only the upper bound is checked.
  const int filter = options.StartFilter >= 0 ? options.StartFilter : memory.Filter;
  if (filter < filters.size()) dialog.selectNameFilter(filters[filter]);
  // StartName holds bytes in the local file-name encoding and is decoded the way Qt decodes file
  // names.
  if (!options.StartName.empty())
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(options.StartName)));
  else if (!memory.Name.isEmpty())
    dialog.selectFile(memory.Name);
  if (save) AddSuffixOfChosenFilter(dialog, filters, DefaultSuffixes(ToQString(options.Filter)));
  // On cancel, the memory keeps its earlier name and filter.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  memory.Name = dialog.selectedFiles().first();
  // indexOf gives -1 for a filter not in the list, and that case is stored as the first filter.
  memory.Filter = std::max<int>(0, filters.indexOf(dialog.selectedNameFilter()));
  return memory.Name;
}

}  // namespace app
