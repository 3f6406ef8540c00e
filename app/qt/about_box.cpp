/*
 * Builds the About box as a fixed 298 by 213 dialog. A bevelled panel holds the icon, three serif
 * plain-text labels and a word-wrapped formats text, and a default OK button accepts the dialog.
 * Execute sets the texts, resizing each label to fit, then centres the box and runs it modally.
 * showEvent centres it once more, when the window frame's real size is known.
 */
#include "app/qt/about_box.h"

#include <qdrawutil.h>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "app/qt/image_list.h"
#include "app/qt/qt_string.h"
#include "app/ui_texts.h"

namespace app {
namespace {

// A panel with a lowered outer and a raised inner bevel.
class TBevelPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The outer one-pixel panel is drawn sunken and the inner one, inset by a pixel, raised, which
    // gives the double bevel.
    qDrawShadePanel(&painter, rect(), palette(), true, 1);
    qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
  }
};

// A Century-like serif at 15 pixels; the Japanese characters of the version
// text come from the CJK serif when none of the others has them.
QFont LabelFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Century"), QStringLiteral("Century Schoolbook"),
                    QStringLiteral("C059"), QStringLiteral("TeX Gyre Schola"),
                    QStringLiteral("Noto Serif CJK JP"), QStringLiteral("serif")});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(15);
  return font;
}

QLabel* Label(QWidget* parent, QPoint at) {
  auto* label = new QLabel(parent);
  // Plain text shows markup in the texts as written rather than rendering it.
  label->setTextFormat(Qt::PlainText);
  label->setFont(LabelFont());
  label->move(at);
  return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      panel_(new TBevelPanel(this)),
      programIcon_(new QLabel(panel_)),
      productName_(Label(panel_, {88, 16})),
      version_(Label(panel_, {88, 40})),
      formats_(new QLabel(ToQString(AboutFormats), panel_)),
      rights_(Label(panel_, {18, 130})),
      okButton_(new QPushButton(QStringLiteral("OK"), this)) {
  setWindowTitle(ToQString(AboutCaption));
  setModal(true);
  setFixedSize(298, 213);
  panel_->setGeometry(8, 8, 281, 161);
  programIcon_->setGeometry(24, 16, 48, 48);
  programIcon_->setScaledContents(true);
  // The 48-pixel program image is requested at the dialog's device pixel ratio and scaled into the
  // label.
  programIcon_->setPixmap(TImageList::ProgramPixmap(48, devicePixelRatioF()));
  // The formats text keeps the default font shrunk to 11 pixels and wraps inside its 255 by 60
  // box.
  QFont small = formats_->font();
  small.setPixelSize(11);
  formats_->setFont(small);
  formats_->setTextFormat(Qt::PlainText);
  formats_->setWordWrap(true);
  formats_->setGeometry(18, 66, 255, 60);
  okButton_->setGeometry(111, 180, 75, 25);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::SetTexts(const QString& productName, const QString& version,
                         const QString& rights) {
  // Labels are positioned only at construction; adjustSize then resizes each one to its new text,
  // so a long version string is not clipped.
  for (auto [label, text] : {std::pair{productName_, productName}, std::pair{version_, version},
                             std::pair{rights_, rights}}) {
    label->setText(text);
    label->adjustSize();
  }
}

void TAboutBox::CenterOnScreen() {
  // Uses the parent's screen when there is a parent and the primary screen otherwise; with no
  // screen at all the box stays where it is.
  const QScreen* screen =
      parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  // frameGeometry includes the title bar, so the whole window is centred, not only its client
  // area.
  frame.moveCenter(screen->geometry().center());
  move(frame.topLeft());
}

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The frame's size is known only now; centre the box again with it.
  CenterOnScreen();
}

void TAboutBox::Execute(const QString& productName, const QString& version, const QString& rights) {
  SetTexts(productName, version, rights);
  CenterOnScreen();
  exec();
}

}  // namespace app
