// The styled hint of a command panel: a picture, the title in bold and the
// note lines below it, each line exactly as given (leading ideographic spaces
// and empty lines are kept).
#pragma once

#include <QStringList>
#include <QWidget>

namespace app {

class THintWindow : public QWidget {
  Q_OBJECT

 public:
  explicit THintWindow(QWidget* parent = nullptr);

  void SetHint(const QString& title, const QStringList& notes, int imageIndex);
  // Shows the hint with its top left corner near `globalPos`, kept on screen.
  void ShowAt(QPoint globalPos);

  const QString& Title() const { return title_; }
  const QStringList& Notes() const { return notes_; }
  int ImageIndex() const { return imageIndex_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont TitleFont() const;

  QString title_;
  QStringList notes_;
  int imageIndex_ = -1;
};

}  // namespace app
