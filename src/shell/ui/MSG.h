// The picture message window (a picture and an OK button), and the message
// box that every ShowMsg opens.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;

namespace kivo {

class TMSG_F : public QDialog {
    Q_OBJECT
public:
    explicit TMSG_F(QWidget* parent = nullptr);
};

// A message and its OK button. However long the text (a failure with a
// frame dump runs to many lines), the box stays inside the screen: the text
// scrolls, and OK is always there to click, with Enter, Space or Esc.
class TMessageBox : public QDialog {
    Q_OBJECT
public:
    TMessageBox(QWidget* owner, const QString& title, const QString& text);
    QLabel* textLabel() const { return m_text; }
    QPushButton* okButton() const { return m_ok; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* m_text;
    QPushButton* m_ok;
    QScrollArea* m_scroll;
};

// The window a message belongs to: the active modal dialog, else the active
// window, else the main window `fallback` (when it shows).
QWidget* MessageOwner(QWidget* fallback);
// Shows `text` modally, owned by `owner` and in front of it.
void ShowMessageBox(QWidget* owner, const QString& title, const QString& text);

}  // namespace kivo
