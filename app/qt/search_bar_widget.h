// The column search bar shown below the grid: a close button, the search text
// box, and the find-next and find-previous buttons. It shows a TSearchBar
// (visibility, text, enabled buttons, the red box when nothing matched) and
// reports the user's input by signals, which the window passes to TForm1.
#pragma once

#include <QWidget>

#include "app/search_bar.h"

class QLineEdit;
class QToolButton;

namespace app {

class TSearchBarWidget : public QWidget {
  Q_OBJECT

 public:
  // The widget shows `model`, which must outlive it, and takes over
  // model.OnChange to follow its changes.
  explicit TSearchBarWidget(TSearchBar& model, QWidget* parent = nullptr);
  ~TSearchBarWidget() override;

  QLineEdit* Box() const { return box_; }
  QToolButton* CloseButton() const { return close_; }
  QToolButton* NextButton() const { return next_; }
  QToolButton* PreviousButton() const { return previous_; }

 signals:
  void TextEdited(const std::u16string& text);  // typed by the user, not set from the model
  void FindNext();                              // the find-next button or Enter
  void FindPrevious();                          // the find-previous button or Ctrl+Enter
  void CloseClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ModelChanged();

  TSearchBar& model_;
  QLineEdit* box_;
  QToolButton* close_;
  QToolButton* next_;
  QToolButton* previous_;
};

}  // namespace app
