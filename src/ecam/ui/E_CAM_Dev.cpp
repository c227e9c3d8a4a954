// The cam editor's developer switch, the table dump, and the small layout
// handlers that belong to no single way of building a table.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "ecam/ui/CamTextModel.h"
#include "ecam/ui/E_CAM.h"
#include "shell/Common.h"
#include "shell/ui/Captions.h"

namespace kivo {

void TE_CAM_F::ActUnMarkExecute() {
    m_diagShown = !m_diagShown;
    pcSetting->tabBar()->setVisible(m_diagShown);
    StaticText2->setVisible(!m_diagShown);
    auto flip = [](QWidget* w) { w->setHidden(!w->isHidden()); };
    auto flipTab = [this](QWidget* page) {
        const int i = pcSetting->indexOf(page);
        pcSetting->setTabVisible(i, !pcSetting->isTabVisible(i));
    };
    for (QWidget* w : std::initializer_list<QWidget*>{stPoly3Inf1, stPoly3Inf2}) flip(w);
    for (QWidget* w : {TabSheet18, tsPolyProp, TabSheet5}) flipTab(w);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox3, BitBtn1, BitBtn2, stACCrlt}) flip(w);
    for (QWidget* w : {TabSheet3, TabSheet4, TabSheet7, TabSheet9, TabSheet10}) flipTab(w);
    for (QWidget* w : std::initializer_list<QWidget*>{lbNewV, stVm2_Fnt, Label11, Label12, Label13, Label14, BitBtn6,
                                                      paPosY1_0Line, StaticText20})
        flip(w);
}

void TE_CAM_F::Button3Click() {
    CamTextGrid grid;
    std::string info;
    CamTableDump(TblInf, grid, info);
    allModel->reset(std::move(grid));
    StaticText13->setText(Q(info));
}

void TE_CAM_F::cbAutoMatchWayDropDown() { cbAutoMatchWay->setFixedWidth(250); }
void TE_CAM_F::cbAutoMatchWayCloseUp() { cbAutoMatchWay->setFixedWidth(130); }
void TE_CAM_F::cbAutoMatchWayMouseEnter() { cbAutoMatchWay->setToolTip(cbAutoMatchWay->currentText()); }

void TE_CAM_F::resizeEvent(QResizeEvent* e) {
    // The chart marks are painted over cached images, so a resize only lays
    // the polynomial chart out again at the left of its page.
    if (poly3View) poly3View->updateGeometry();
    QWidget::resizeEvent(e);
}

}  // namespace kivo
