/*
 * Builds two message dialogs: a picture of fixed size, and a text box that fits itself to its text
 * and to the screen. The text box measures its text once, in the constructor, and leaves its
 * placing to showEvent, when the window has a frame to measure. MessageOwner picks a parent window
 * and ShowMessageBox runs the box on it; that parent also decides which screen's work area limits
 * the size.
 */
#include "shell/ui/MSG.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/ui/Controls.h"
#include "shell/ui/Pictures.h"

namespace kivo {

TMSG_F::TMSG_F(QWidget* parent) : QDialog(parent) {
    setObjectName("MSG_F");
    setFixedSize(286, 347);
    setStyleSheet("background: white;");
    auto* layout = new QVBoxLayout(this);
    // The picture fills the window's width; the OK button stands below it.
    layout->setContentsMargins(0, 0, 0, 6);
    auto* picture = new QLabel(this);
    picture->setObjectName("imgMsg");
    picture->setPixmap(QPixmap::fromImage(LoadIconJpeg("MSG.jpg")));
    picture->setAlignment(Qt::AlignCenter);
    // Stretch 1 gives the picture all the height that the OK button, with stretch 0, leaves over.
    layout->addWidget(picture, 1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("bbOK");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

TMessageBox::TMessageBox(QWidget* owner, const QString& title, const QString& text) : QDialog(owner) {
    setObjectName("MessageBox");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("sbText");
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The label follows the width of the view, so long lines wrap and only vertical scrolling is
    // needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text = new QLabel(text, m_scroll);
    m_text->setObjectName("lbText");
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text can be selected and copied (a failure's details go to a report).
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setContentsMargins(4, 4, 4, 4);
    m_scroll->setWidget(m_text);
    layout->addWidget(m_scroll, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName("bbOK");
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // As wide as the text needs up to a readable line, as tall as it needs
    // up to the screen's work area; beyond that the text scrolls.
    const QRect area = (owner && owner->screen() ? owner->screen() : QApplication::primaryScreen())->availableGeometry();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 40;
    const QFontMetrics fm(m_text->font());
    int widest = 0;
    // Measured line by line, because the label keeps the text's own line breaks; one width for the
    // whole text would be far too large.
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    // A widest line of 100 pixels gives 116, raised to 240; one of 900 gives 916, cut to 640 on a
    // wide screen, and the rest wraps.
    const int textWidth = std::clamp(widest + 16, 240, std::min(640, area.width() - frame - 40));
    m_text->setMinimumWidth(textWidth);
    // The height depends on the wrapping, so it can be asked for only after the width is fixed.
    const int textHeight = m_text->heightForWidth(textWidth);
    const int chrome = buttons->sizeHint().height() + 3 * layout->spacing() + layout->contentsMargins().top() +
                       layout->contentsMargins().bottom() + 40;  // and the title bar
    const int maxHeight = std::max(120, area.height() - chrome);
    m_scroll->setMinimumSize(textWidth + frame / 2, std::min(textHeight + 8, maxHeight));
    setMaximumSize(area.size());
}

void TMessageBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // In front of the window that raised it, inside the work area.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    // Moved after the base class has handled the event, so the frame around the dialog counts too.
    if (area.isValid()) move(KeepInside(frameGeometry(), area).topLeft());
    raise();
    activateWindow();
    m_ok->setFocus();
}

QWidget* MessageOwner(QWidget* fallback) {
    // The modal dialog comes first: a box owned by a window that it blocks could end up behind it.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return fallback && fallback->isVisible() ? fallback : nullptr;
}

void ShowMessageBox(QWidget* owner, const QString& title, const QString& text) {
    TMessageBox box(owner, title, text);
    // exec() returns only after the box is closed, so the box can live on the stack.
    box.exec();
}

}  // namespace kivo
