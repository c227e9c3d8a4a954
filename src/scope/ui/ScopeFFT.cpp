/*
 * Shows an FFT spectrum in a dialog and lets the user zoom, shift and save it. ShowSpectrum
 * computes the data, finds its range and draws it into one QImage, which CFftImage paints on
 * screen. Buttons and mouse drags work out a new window of spectrum lines and magnitudes and pass
 * it to Redraw, which clears the image and calls DrawSpectrum. DrawSpectrum stores the bounded
 * window and its scales in members, and the next button click or drag starts from those, so they
 * describe the picture last drawn.
 */
#include "scope/ui/ScopeFFT.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/file/SafeFile.h"
#include "scope/ScopeDraw.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {
constexpr const char* kForm = "ScopeFFT_F";
constexpr int kLeft = 40;

// Unpacks a colour whose lowest byte is red, then green, then blue: 0x0000FF gives red and
// 0xFF0000 gives blue. Bits above the low 24 are dropped.
QColor ColourOf(std::int32_t bgr) {
    const auto u = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>(u >> 8 & 0xFF), static_cast<int>(u >> 16 & 0xFF));
}
}  // namespace

// The spectrum image: hands on the mouse and paints the drag rectangle over it.
class CFftImage : public QWidget {
public:
    explicit CFftImage(TScopeFFT_F* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {
        setObjectName("imgFFT");
        // Moves then arrive with no button held too, which is why DragMove checks that a drag is
        // under way.
        setMouseTracking(true);
        image = QImage(537, 350, QImage::Format_RGB32);
        // Widget and image have the same size, so a mouse position is also an image pixel and the
        // drag code needs no scaling between them.
        setFixedSize(image.size());
    }
    QImage image;
    bool showRect = false;
    QRect rect;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, image);
        // The rectangle goes onto the widget and not into the image. An update() is therefore
        // enough to move or remove it, and a saved bitmap does not contain it.
        if (showRect) {
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            p.drawRect(rect);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { m_owner->DragStart(e->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner->DragMove(e->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_owner->DragEnd(e->position().toPoint()); }
    // The first click of the pair has already gone through DragStart and DragEnd, where a click
    // without movement is too small to zoom.
    void mouseDoubleClickEvent(QMouseEvent*) override { m_owner->tbFFTshowAllClick(); }

private:
    TScopeFFT_F* m_owner;
};

TScopeFFT_F::TScopeFFT_F(QWidget* parent) : QDialog(parent) {
    setObjectName("ScopeFFT_F");
    setWindowTitle("FFT");
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Takes the member pointer by reference, so one call creates the button, stores it and
    // connects it. The order of the calls is the order on the bar.
    auto tool = [&](QToolButton*& b, const char* name, const char* text, void (TScopeFFT_F::*fn)()) {
        b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, fn);
    };
    tool(tbFFTshowAll, "tbFFTshowAll", "All", &TScopeFFT_F::tbFFTshowAllClick);
    tool(tbFFTzoomIn, "tbFFTzoomIn", "+", &TScopeFFT_F::tbFFTzoomInClick);
    tool(tbFFTzoomOut, "tbFFTzoomOut", "-", &TScopeFFT_F::tbFFTzoomOutClick);
    tbFFTprivous = new QToolButton(this);
    tbFFTprivous->setObjectName("tbFFTprivous");
    tbFFTprivous->hide();
    tool(tbFFTshiftLeft, "tbFFTshiftLeft", "<", &TScopeFFT_F::tbFFTshiftLeftClick);
    tool(tbFFTshiftRight, "tbFFTshiftRight", ">", &TScopeFFT_F::tbFFTshiftRightClick);
    tool(tbFFTshiftUp, "tbFFTshiftUp", "^", &TScopeFFT_F::tbFFTshiftUpClick);
    tool(tbFFTshiftDown, "tbFFTshiftDown", "v", &TScopeFFT_F::tbFFTshiftDownClick);
    bar->addStretch(1);
    bar->addWidget(new QLabel("[Hz]", this));
    top->addLayout(bar);
    imgFFT = new CFftImage(this, this);
    top->addWidget(imgFFT);
    bbClose = new QPushButton("OK", this);
    bbClose->setObjectName("bbClose");
    bbClose->setDefault(true);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(bbClose, 0, Qt::AlignRight);
    popFFT = new QMenu(this);
    popFFT->setObjectName("popFFT");
    QAction* bmp = popFFT->addAction("Save As BMP File (*.bmp)");
    bmp->setObjectName("muSaveFileBmp");
    connect(bmp, &QAction::triggered, this, &TScopeFFT_F::muSaveFileBmpClick);
    miSaveTxt = popFFT->addAction("Save data as a text");
    miSaveTxt->setObjectName("miSaveTxt");
    miSaveTxt->setVisible(false);
    connect(miSaveTxt, &QAction::triggered, this, &TScopeFFT_F::miSaveTxtClick);
    imgFFT->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is relative to the image widget, while exec() wants screen
    // coordinates.
    connect(imgFFT, &QWidget::customContextMenuRequested, this,
            [this](QPoint p) { popFFT->exec(imgFFT->mapToGlobal(p)); });
    auto* ctrlD = new QAction(this);
    ctrlD->setObjectName("Action1");
    ctrlD->setShortcut(QKeySequence("Ctrl+D"));
    // The shortcut belongs to the dialog itself and appears in no menu; it fires while the dialog
    // is active.
    addAction(ctrlD);
    connect(ctrlD, &QAction::triggered, this, &TScopeFFT_F::Action1Execute);
    // The plot lies right of a 40 pixel value margin and above a 50 pixel frequency strip: 537 x
    // 350 leaves 497 x 300. Both sizes need the image to exist and must be set before
    // ClearSpectrumImage, which reads m_plotH.
    m_plotW = imgFFT->image.width() - kLeft;
    m_plotH = imgFFT->image.height() - 50;
    ClearSpectrumImage();
}

const QImage& TScopeFFT_F::Image() const { return imgFFT->image; }

// The three fills together cover the whole image: plot, frequency strip and value margin. The
// stored window stays as it is, so a redraw can still work from it.
void TScopeFFT_F::ClearSpectrumImage() {
    QPainter p(&imgFFT->image);
    p.fillRect(kLeft, 0, imgFFT->image.width() - kLeft, m_plotH, ColourOf(clFFTBk));
    p.fillRect(kLeft, m_plotH, imgFFT->image.width() - kLeft, imgFFT->image.height() - m_plotH, Qt::black);
    p.fillRect(0, 0, kLeft, imgFFT->image.height(), Qt::black);
    imgFFT->update();
}

void TScopeFFT_F::ShowSpectrum(bool modal) {
    // The spectrum has to be computed before its range is searched and drawn.
    m_spec.ComputeSpectrum();
    ClearSpectrumImage();
    const long h = m_spec.HalfSize();
    double t = 0, u = 0;
    m_spec.FindSpectrumRange(0, h - 1, t, u);
    DrawSpectrum(0, h - 1, t, u);
    setWindowTitle(Q("FFT : " + std::to_string(h) + " Pts."));
    const char* hints[] = {"Show All Screen", "Zoom in",     "Zoom out", "Privous Screen",
                           "Shift Left",      "Shift Right", "Shift Up", "Shift Down"};
    // Runs parallel to the hints and to message numbers 103 to 110: "+" is index 1 and takes
    // message 104. Adding or moving an entry means changing all three together.
    QToolButton* buttons[] = {tbFFTshowAll,   tbFFTzoomIn,     tbFFTzoomOut, tbFFTprivous,
                              tbFFTshiftLeft, tbFFTshiftRight, tbFFTshiftUp, tbFFTshiftDown};
    for (int i = 0; i < 8; ++i) buttons[i]->setToolTip(Q(GetFormMsg(kForm, 103 + i, hints[i])));
    LoadCaptions(this);
    // exec() returns only once the dialog is closed, so the drawing and captions have to be
    // finished before it.
    if (modal) exec();
}

// Draws the traces of lines a to b between magnitudes t (top) and u (bottom), then both axes. It
// does not erase the plot or the value margin, so the caller clears the image first. With no
// spectrum ready it returns early and the stored window keeps its old values.
void TScopeFFT_F::DrawSpectrum(long a, long b, double t, double u) {
    const long h = m_spec.HalfSize();
    if (!m_spec.Ready() || h < 1) return;
    const SPECTRUM_VIEW v = BoundSpectrumView(a, b, t, u, h);
    m_from = static_cast<double>(v.from);
    m_to = static_cast<double>(v.to);
    m_top = v.top;
    m_bottom = v.bottom;
    m_pixPerLine = m_plotW / (m_to - m_from);
    m_pixPerMag = m_plotH / (m_top - m_bottom);
    QImage& img = imgFFT->image;
    PLOT_IMAGE px;
    px.px = reinterpret_cast<std::uint32_t*>(img.bits());
    px.w = img.width();
    px.h = img.height();
    // Stride counts pixels, not bytes; Format_RGB32 uses four bytes for each.
    px.stride = static_cast<int>(img.bytesPerLine() / 4);
    // Row 0 is m_top and rows grow downwards: with top 100, bottom 0 and 300 rows, magnitude 50
    // lands on row 150. The clamp comes before the cast because converting a double that does not
    // fit an int is undefined.
    auto yOf = [&](double mag) { return static_cast<int>(std::clamp((m_top - mag) * m_pixPerMag, -1000.0, 30000.0)); };
    // One vertical run per pixel column (the lines it covers) and the joins
    // between columns: the pixels of the line-by-line polyline.
    for (int c = 0; c < m_spec.ChannelCount(); ++c) {
        if (!m_spec.Drawn(c)) continue;
        const float* mag = m_spec.Magnitudes(c);
        const std::uint32_t colour = PixelOf(m_spec.Item(c)->nColor);
        int penX = kLeft, penY = yOf(mag[v.from]);
        px.Set(penX, penY, colour);
        // A spectrum of one line (N = 2) has no line 1 to read.
        const long lastLine = std::min(v.to, h - 1);
        long m = v.from + 1;
        while (m <= lastLine) {
            const int x = static_cast<int>(kLeft + static_cast<double>(m - v.from) * m_pixPerLine);
            const int first = yOf(mag[m]);
            int lo = first, hi = first, last = first;
            long k = m + 1;
            for (; k <= lastLine && static_cast<int>(kLeft + static_cast<double>(k - v.from) * m_pixPerLine) == x;
                 ++k) {
                last = yOf(mag[k]);
                lo = std::min(lo, last);
                hi = std::max(hi, last);
            }
            // Joins the previous column's last line to this column's first, then covers everything
            // between the column's lowest and highest values. Keeping the last value as the pen
            // makes the next join start where the polyline really left the column.
            DrawSeg(px, penX, penY, x, first, colour);
            DrawSeg(px, x, lo, x, hi, colour);
            penX = x;
            penY = last;
            m = k;
        }
    }
    QPainter p(&img);
    // Traces may run below the plot, since yOf allows rows beyond it. Blacking the strip after the
    // traces and before the labels removes those pixels.
    p.fillRect(0, m_plotH, img.width(), img.height() - m_plotH, Qt::black);
    QFont f = p.font();
    f.setPointSize(10);
    p.setFont(f);
    // Frequency axis.
    m_freqLabels.clear();
    const double hz = HzPerLine(pScpInf, h);
    double span = (m_to - m_from) * hz;
    if (span < 0) {
        ShowMsg(std::to_string(span));
        span = 1;
    }
    const double fstep = FrequencyStep(span);
    const double f0 = m_from * hz;
    // Rounds down to a multiple of the step, and the loop adds a step before drawing. With f0 =
    // 130 and a step of 50 this starts at 100 and the first tick is 150; a tick exactly at f0 is
    // not drawn.
    double fv = std::trunc(f0 / fstep) * fstep;
    int labelEnd = -1000;
    for (int i = 0; i < 9; ++i) {
        fv += fstep;
        if (fv < f0) continue;
        const int x = static_cast<int>((fv - f0) / span * m_plotW + kLeft);
        p.setPen(Qt::white);
        p.drawLine(x, m_plotH + 1, x, m_plotH + 9);
        p.setPen(ColourOf(0xFF00FF));
        // A label near the right edge moves left so it is shown whole; one
        // that would then cover the label before it keeps only its tick.
        const QString label = QString::number(fv);
        const int width = p.fontMetrics().horizontalAdvance(label);
        // With a 537 pixel image, a 30 pixel label for a tick at x = 530 starts at 506 instead of
        // 522.
        const int tx = std::min(x - 8, img.width() - width - 1);
        if (tx > labelEnd + 3) {
            p.drawText(tx, m_plotH + 24, label);
            labelEnd = tx + width;
        }
        m_freqLabels.push_back(fv);
    }
    // Value axis, in units of the magnitude scale.
    const double scale = m_spec.MagScale();
    const double range = (m_top - m_bottom) * scale;
    const double vstep = ValueStep(range);
    const double low = m_bottom * scale;
    // Starts one step lower than the frequency axis so that a tick exactly at the bottom is kept:
    // low = 100 with step 50 starts at 50 and first yields 100. Values still below low are skipped
    // but use up one of the ten turns.
    double vv = std::trunc(low / vstep) * vstep - vstep;
    for (int i = 0; i < 10; ++i) {
        vv += vstep;
        // Repeated adding can leave a tiny remainder where zero is meant, which would be printed
        // as a long exponent number.
        if (std::fabs(vv) < 1e-10) vv = 0;
        if (vv < low) continue;
        // Ticks are counted in scaled units, so the value is divided by the scale again to get the
        // magnitude that the rows are based on.
        const int y = static_cast<int>((m_top - vv / scale) * m_pixPerMag);
        p.setPen(Qt::white);
        p.drawLine(35, y, 40, y);
        p.setPen(ColourOf(0xFF00FF));
        p.drawText(1, y + 5, QString::number(vv));
    }
    imgFFT->update();
}

void TScopeFFT_F::Redraw(long a, long b, double top, double bottom) {
    ClearSpectrumImage();
    DrawSpectrum(a, b, top, bottom);
}

void TScopeFFT_F::tbFFTshowAllClick() {
    const long h = m_spec.HalfSize();
    double t = 0, u = 0;
    m_spec.FindSpectrumRange(0, h - 1, t, u);
    Redraw(0, h - 1, t, u);
}

void TScopeFFT_F::tbFFTzoomInClick() {
    Redraw(static_cast<long>(1.1 * m_from), static_cast<long>(0.9 * m_to), 0.9 * m_top, 0.9 * m_bottom);
}
void TScopeFFT_F::tbFFTzoomOutClick() {
    Redraw(static_cast<long>(0.9 * m_from), static_cast<long>(1.1 * m_to), 1.1 * m_top, 1.1 * m_bottom);
}
void TScopeFFT_F::tbFFTshiftLeftClick() {
    // The trace moves left because the window moves ten lines up in frequency. From the full view,
    // which ends at HalfSize() - 1, this is refused and nothing is redrawn.
    if (m_to + 10 > static_cast<double>(m_spec.HalfSize())) {
        ShowMsg(GetFormMsg(kForm, 120, "Out of boundaries!"));
        return;
    }
    Redraw(static_cast<long>(m_from + 10), static_cast<long>(m_to + 10), m_top, m_bottom);
}
void TScopeFFT_F::tbFFTshiftRightClick() {
    if (m_from - 10 < 0) {
        ShowMsg(GetFormMsg(kForm, 120, "Out of boundaries!"));
        return;
    }
    Redraw(static_cast<long>(m_from - 10), static_cast<long>(m_to - 10), m_top, m_bottom);
}
void TScopeFFT_F::tbFFTshiftUpClick() {
    // Lowering the window lifts the trace: top 10 and bottom -10 become 9 and -11.
    Redraw(static_cast<long>(m_from), static_cast<long>(m_to), 0.9 * m_top, 1.1 * m_bottom);
}
void TScopeFFT_F::tbFFTshiftDownClick() {
    Redraw(static_cast<long>(m_from), static_cast<long>(m_to), 1.1 * m_top, 0.9 * m_bottom);
}

void TScopeFFT_F::DragStart(QPoint p) {
    m_dragging = true;
    m_dragStart = m_dragEnd = p;
    // Starts as a single point, so the rectangle of an earlier drag does not flash up before the
    // first move.
    imgFFT->rect = QRect(p, p);
    imgFFT->showRect = true;
    imgFFT->update();
}

void TScopeFFT_F::DragMove(QPoint p) {
    if (!m_dragging || p == m_dragEnd) return;
    m_dragEnd = p;
    imgFFT->rect = QRect(m_dragStart, p).normalized();
    imgFFT->update();
}

void TScopeFFT_F::DragEnd(QPoint p) {
    // A double click ends with a second release that had no DragStart of its own; it stops here
    // and leaves the full view alone.
    if (!m_dragging) return;
    m_dragging = false;
    imgFFT->showRect = false;
    const QRect r = QRect(m_dragStart, p).normalized();
    // QRect's right and bottom are the last pixel: the rectangle spans
    // left .. left + width.
    const int left = r.left(), right = r.left() + r.width() - 1, topY = r.top(), bottomY = r.top() + r.height() - 1;
    // Only a drag that is small in both directions counts as a click; a wide, flat one still
    // zooms.
    if (right - left <= 2 && bottomY - topY <= 2) {
        imgFFT->update();
        return;
    }
    // Maps pixels back through the scales of the last drawing. With top 100, bottom 0 and 300
    // rows, dragging from row 75 to 150 gives top 75 and bottom 50. A drag into the margins gives
    // values outside the current window, which DrawSpectrum passes through BoundSpectrumView.
    const double w = m_to - m_from, s = m_top - m_bottom;
    const double from = (left - kLeft) * w / m_plotW + m_from;
    const double to = (right - kLeft) * w / m_plotW + m_from;
    const double bottom = m_bottom + (m_plotH - bottomY) * s / m_plotH;
    const double top = m_top - topY * s / m_plotH;
    Redraw(static_cast<long>(from), static_cast<long>(to), top, bottom);
}

bool TScopeFFT_F::SaveBitmap(const std::string& fileName) {
    // Encoding in memory first means a failed encoding never reaches the target file. The inner
    // block closes the buffer before its bytes are written out.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!imgFFT->image.save(&buffer, "BMP")) {
            ShowMsg("Save File Failed!");
            return false;
        }
    }
    SAFE_WRITE_ERROR e;
    if (!WriteFileReplacing(fileName, bytes.constData(), static_cast<std::size_t>(bytes.size()), &e)) {
        ShowMsg("Save File Failed!\n" + fileName + ": " + std::strerror(e.error));
        return false;
    }
    return true;
}

void TScopeFFT_F::muSaveFileBmpClick() {
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), QString(), "Bit Map File [ *.bmp ] (*.BMP *.bmp)", nullptr,
                                     QFileDialog::DontConfirmOverwrite);  // asked below, of the name with its ending
    if (name.isEmpty()) return;
    QString file = name;
    // The ending is added before the existence check, so the question concerns the file really
    // written: "plot" is checked as "plot.bmp". A name with another suffix is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += ".bmp";
    if (QFileInfo::exists(file) &&
        QMessageBox::question(this, Q(GetFormMsg(kForm, 1, "Write BMP file")),
                              Q(GetFormMsg(kForm, 0, "File Existed,Overwrite it ?"))) != QMessageBox::Yes)
        return;
    SaveBitmap(S(file));
}

void TScopeFFT_F::miSaveTxtClick() {
    QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "*.txt (*.txt)");
    if (name.isEmpty()) return;
    if (QFileInfo(name).suffix().isEmpty()) name += ".txt";
    if (!m_spec.SaveDataText(S(name))) ShowMsg(gLastError.get());
}

// Ctrl+D shows or hides the text export entry, which the constructor leaves hidden.
void TScopeFFT_F::Action1Execute() { miSaveTxt->setVisible(!miSaveTxt->isVisible()); }

}  // namespace kivo
