// The Profile1 page of the cam editor: shares and areas of the five zones,
// the generator and its sketch.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>

#include "ecam/Profile1.h"
#include "ecam/ui/E_CAM.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"
#include "shell/ui/Captions.h"

namespace kivo {

namespace {

// Red sits in the lowest byte and blue in the third, so 16763107 (0xFFC8E3) becomes red 227, green
// 200, blue 255.
QColor C(unsigned v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
int T(double v) { return static_cast<int>(std::trunc(v)); }

void Paint(QLineEdit* e, bool red) { e->setStyleSheet(red ? "color: red" : "color: black"); }

// A polyline of `values` over the box (20, top)..(20 + w, top + 60), on its own range.
void Curve(QPainter& p, const std::vector<double>& values, int w, int top, const QColor& colour) {
    // An empty vector has no values[0] to start the range from, and a single value would make n
    // zero below and divide 0 by 0.
    if (values.size() < 2) return;
    double lo = values[0], hi = values[0];
    for (double v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const double range = hi - lo;  // a flat curve lies on the box's top line
    const double n = static_cast<double>(values.size() - 1);
    QPolygon poly;
    // The largest value lies on the top line and the smallest 60 pixels below it. Values 0, 5, 10
    // with w = 200 give x = 20, 120, 220 and y = top + 60, top + 30, top.
    for (std::size_t k = 0; k < values.size(); ++k)
        poly << QPoint(T(20 + k * w / n), T(top + (range > 0 ? (hi - values[k]) * 60 / range : 0)));
    p.setPen(colour);
    p.drawPolyline(poly);
}

}  // namespace

// Turns the four typed shares into point counts. It shares m_profileGuard with edPointsChange:
// each handler writes the other's fields, and while one runs the other returns at once, so the two
// cannot feed each other.
void TE_CAM_F::edProfile1Change() {
    if (m_profileGuard != 0) return;
    m_profileGuard = 1;
    CamZones z;
    std::array<std::string, 4> shares;
    for (int k = 0; k < 4; ++k) shares[static_cast<std::size_t>(k)] = S(edProfile1_S[k]->text());
    // Black is set before the conversion, so shares that cannot be converted stay black and the
    // point fields keep their old numbers.
    for (QLineEdit* e : edProfile1_S) Paint(e, false);
    if (CamSharesToPoints(S(edAreaNo->text()), shares, z)) {
        for (QLineEdit* e : edProfile1_S) Paint(e, z.red);
        // The fifth share is never read from its field; it is the result of the other four and is
        // written back here.
        edProfile1_S[4]->setText(Q(CamFloatText(z.share[4])));
        for (int k = 0; k < 5; ++k) edPoints_S[k]->setText(QString::number(z.points[static_cast<std::size_t>(k)]));
    }
    m_profileGuard = 0;
}

// The reverse of edProfile1Change: four point counts are read, the fifth is derived, and both rows
// are written from the result. Its guard value 2 differs from the other's 1, but both handlers
// only test for non-zero.
void TE_CAM_F::edPointsChange() {
    if (m_profileGuard != 0) return;
    m_profileGuard = 2;
    CamZones z;
    std::array<std::string, 4> points;
    for (int k = 0; k < 4; ++k) points[static_cast<std::size_t>(k)] = S(edPoints_S[k]->text());
    if (CamPointsToShares(S(edAreaNo->text()), points, z)) {
        for (QLineEdit* e : edPoints_S) Paint(e, z.red);
        for (int k = 0; k < 5; ++k) {
            edProfile1_S[k]->setText(Q(CamShareText(z.share[static_cast<std::size_t>(k)])));
            edPoints_S[k]->setText(QString::number(z.points[static_cast<std::size_t>(k)]));
        }
    }
    m_profileGuard = 0;
}

// Builds the table from the zone fields in stages: parse, compute with CamProfile1, create the
// table, fill the grid, draw. A failure in the first two stages shows err and leaves table and
// grid untouched.
bool TE_CAM_F::bbCreateProfileTBClick() {
    edP519->setText(IsDecimalComma() ? "1,000" : "1.000");
    // Draws the empty boxes first, so after a failure no curves of an earlier profile remain in
    // the sketch.
    DrawProfile1Sketch(nullptr);
    CamProfileIn in;
    std::string err;
    std::int32_t lead = 0;
    // The && chain stops at the first field that fails, so err describes that field and not a
    // later one.
    bool ok = CamParseInt(S(edLead->text()), lead, err) && CamParseInt(S(edAreaNo->text()), in.n, err) &&
              CamParseInt(S(ed_nS->text()), in.nS, err);
    for (int k = 0; k < 5 && ok; ++k)
        ok = CamParseInt(S(edPoints_S[k]->text()), in.z[static_cast<std::size_t>(k)], err);
    in.lead = lead;
    // currentIndex() is -1 when nothing is selected; max turns that into 0 before the cast. The
    // enum values must follow the order of the combo box entries.
    in.match = static_cast<CamMatch>(std::max(0, cbAutoMatchWay->currentIndex()));
    // The pulse fields, P583 and P584 are parsed only when a match is chosen, so with None they
    // may be empty.
    if (ok && in.match != CamMatch::None)
        ok = CamParseFloat(S(edPulseM->text()), in.pulseM, err) && CamParseFloat(S(edPulseS->text()), in.pulseS, err) &&
             CamParseFloat(S(edP583->text()), in.m, err) && CamParseFloat(S(edP584->text()), in.p, err);
    CamProfileOut out;
    if (!ok || !CamProfile1(in, out, err)) {
        ShowMsg(err);
        return false;
    }
    if (out.sOverIdle2) ShowMsg(GetMsg("E_CAM_F", 65, "S > IDLE2!"));
    // The table first: when its Create is refused nothing is written into the old grid.
    bbCreatTableClick();
    // n areas have n + 1 points, and the grid has one more column in front: n = 5 needs 6 points
    // and 7 columns.
    if (TblInf.nTotP != in.n + 1 || sgCAMtable->columnCount() != in.n + 2) return false;
    // A negative p584 leaves the field as it is.
    if (out.p584 >= 0) edP584->setText(QString::number(out.p584));
    if (in.match == CamMatch::Lead) edLead->setText(QString::number(out.lead));
    for (int k = 0; k <= in.n; ++k) {
        // QTableWidget returns null for a cell that was never set, so the item is created before
        // its text is written. Point k belongs in column k + 1.
        if (!sgCAMtable->item(2, k + 1)) sgCAMtable->setItem(2, k + 1, new QTableWidgetItem);
        sgCAMtable->item(2, k + 1)->setText(QString::number(out.y[static_cast<std::size_t>(k)]));
    }
    DrawProfile1Sketch(&out);
    bbDrawClick();
    nImgFrom = 2;
    return true;
}

// Redraws the whole sketch image. With null it draws only boxes and labels, the middle one reading
// ACC; with a result it adds the zone steps, both curves and the zone borders.
void TE_CAM_F::DrawProfile1Sketch(const CamProfileOut* out) {
    imgProfile1.fill(C(14411991));
    QPainter p(&imgProfile1);
    const int W = imgProfile1.width() - 100;
    QFont f = p.font();
    f.setPointSize(7);
    p.setFont(f);
    const int asc = p.fontMetrics().ascent();
    p.fillRect(QRect(QPoint(20, 10), QPoint(20 + W, 70)), C(16763107));
    p.fillRect(QRect(QPoint(20, 80), QPoint(20 + W, 140)), C(12773103));
    p.fillRect(QRect(QPoint(20, 150), QPoint(20 + W, 210)), C(15587542));
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to put the top of the text at the given
    // height.
    p.drawText(0, 10 + asc, "SEC");
    p.drawText(0, 80 + asc, out ? "SPD" : "ACC");
    p.drawText(0, 150 + asc, "POS");
    if (out) {
        const auto n = static_cast<double>(out->v.size());
        std::array<int, 6> x{20};
        double f0 = 0;
        std::array<std::int32_t, 5> z{};
        // Zone sizes back from the speed profile are not kept: use the point fields.
        for (int k = 0; k < 5; ++k) {
            std::int32_t v = 0;
            std::string err;
            if (CamParseInt(S(edPoints_S[k]->text()), v, err)) z[static_cast<std::size_t>(k)] = v;
            // f0 adds up the fractions, so each border includes the zones before it. With W = 400,
            // 128 samples and zones 32, 32, 32, 16, 16 the borders fall at 120, 220, 320, 370,
            // 420. A field that does not parse counts as a zone of width 0.
            f0 += z[static_cast<std::size_t>(k)] / n;
            x[static_cast<std::size_t>(k + 1)] = T(20 + W * f0);
        }
        // Pixel heights inside the first box, where y grows downwards: ACC at 20 is drawn above
        // the 40 of the idle and constant zones, DEC at 50 below it.
        const int levels[] = {40, 20, 40, 50, 40};
        const char* names[] = {"IDL1", "ACC", "CONST", "DEC", "IDL2"};
        p.setPen(colA);
        for (int k = 0; k < 5; ++k) {
            const int y = levels[k];
            p.drawLine(x[static_cast<std::size_t>(k)], y, x[static_cast<std::size_t>(k + 1)], y);
            p.drawText((x[static_cast<std::size_t>(k)] + x[static_cast<std::size_t>(k + 1)]) / 2, y - 12 + asc,
                       names[k]);
        }
        Curve(p, out->v, W, 80, colV);
        Curve(p, out->pos, W, 150, colY);
        p.setPen(QPen(C(12632256), 1, Qt::DotLine));
        for (int k = 1; k <= 4; ++k) p.drawLine(x[static_cast<std::size_t>(k)], 0, x[static_cast<std::size_t>(k)], 210);
    }
    // Painting is ended before the view is asked to repaint, so the image is no longer in use by
    // the painter.
    p.end();
    if (profileView) profileView->update();
}

}  // namespace kivo
