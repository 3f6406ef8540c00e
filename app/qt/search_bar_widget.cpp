/*
 * Shows a TSearchBar model as a row of widgets and turns the user's input into signals. The
 * constructor builds the row, takes over model.OnChange and calls ModelChanged once, so the
 * widgets start in the model's state. Every later change comes in the same way. An event filter on
 * the text box turns Escape and Enter into the same signals the buttons send. The destructor
 * clears OnChange, so the model never calls into a destroyed widget.
 */
#include "app/qt/search_bar_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "app/qt/qt_string.h"
#include "app/ui_texts.h"

namespace app {
namespace {

QToolButton* ArrowButton(QWidget* parent, Qt::ArrowType arrow, std::u16string_view caption) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setText(ToQString(caption));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

TSearchBarWidget::TSearchBarWidget(TSearchBar& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      box_(new QLineEdit(this)),
      close_(new QToolButton(this)),
      next_(ArrowButton(this, Qt::DownArrow, SearchNextCaption)),
      previous_(ArrowButton(this, Qt::UpArrow, SearchPrevCaption)) {
  // The bar's background is the button face colour.
  QPalette barPalette = palette();
  barPalette.setColor(QPalette::Window, barPalette.color(QPalette::Button));
  setPalette(barPalette);
  setAutoFillBackground(true);

  close_->setText(QStringLiteral("\u2715"));
  close_->setAutoRaise(true);
  box_->setMinimumWidth(160);
  // Installed so that eventFilter sees the box's key presses before the line edit handles them.
  box_->installEventFilter(this);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);
  layout->addWidget(close_);
  layout->addWidget(box_);
  layout->addWidget(next_);
  layout->addWidget(previous_);
  layout->addStretch();

  connect(close_, &QToolButton::clicked, this, &TSearchBarWidget::CloseClicked);
  connect(next_, &QToolButton::clicked, this, &TSearchBarWidget::FindNext);
  connect(previous_, &QToolButton::clicked, this, &TSearchBarWidget::FindPrevious);
  // textEdited fires only for typing, not for setText, so ModelChanged writing the model's text
  // back never echoes as an edit.
  connect(box_, &QLineEdit::textEdited, this,
          [this](const QString& text) { emit TextEdited(text.toStdU16String()); });
  // This replaces any handler the model already had; only one widget can follow a model at a time.
  model_.OnChange = [this] { ModelChanged(); };
  ModelChanged();
}

TSearchBarWidget::~TSearchBarWidget() {
  model_.OnChange = nullptr;
}

void TSearchBarWidget::ModelChanged() {
  const QString text = ToQString(model_.Text);
  // Setting an equal text would move the cursor while the user types.
  if (box_->text() != text) box_->setText(text);
  next_->setEnabled(model_.ButtonsEnabled);
  previous_->setEnabled(model_.ButtonsEnabled);

  // Starting from the bar's own palette each time, rather than the box's current one, means a
  // cleared NotFound brings back the normal colours.
  QPalette boxPalette = palette();
  if (model_.NotFound) {
    boxPalette.setColor(QPalette::Base, QColor(0xff, 0x33, 0x33));
    boxPalette.setColor(QPalette::Text, Qt::white);
  }
  box_->setPalette(boxPalette);

  // The state is acted on only when the model's visibility differs from the widget's. Focus
  // therefore goes to the box only when the bar appears, not on every change.
  if (model_.Visible == isHidden()) {
    setVisible(model_.Visible);
    if (model_.Visible) box_->setFocus();
  }
}

// Escape, Return and keypad Enter are consumed by returning true, so the line edit never handles
// them itself. All other events go to QWidget as usual.
bool TSearchBarWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      emit CloseClicked();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ControlModifier)
        emit FindPrevious();
      else
        emit FindNext();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app
