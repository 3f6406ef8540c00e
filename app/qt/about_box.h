// The About box: a fixed-size modal dialog with the program icon, the product
// name, the version, the formats read and written and the rights notice on a
// bevelled panel, and an OK button. It lives for the whole run; each opening sets its texts again.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace app {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  // Sets the three texts, centres the box on the screen and shows it modally;
  // returns when the box is closed.
  void Execute(const QString& productName, const QString& version, const QString& rights);

  void SetTexts(const QString& productName, const QString& version, const QString& rights);
  void CenterOnScreen();

  QWidget* Panel() const { return panel_; }
  QLabel* ProgramIcon() const { return programIcon_; }
  QLabel* ProductName() const { return productName_; }
  QLabel* Version() const { return version_; }
  QLabel* Formats() const { return formats_; }
  QLabel* Rights() const { return rights_; }
  QPushButton* OKButton() const { return okButton_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* panel_;
  QLabel* programIcon_;
  QLabel* productName_;
  QLabel* version_;
  QLabel* formats_;
  QLabel* rights_;
  QPushButton* okButton_;
};

}  // namespace app
